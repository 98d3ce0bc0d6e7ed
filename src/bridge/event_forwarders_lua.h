#pragma once
// What scripts see of the event forwarders (module Extends), and of the engine records they
// hand over (module engine).
//
//   Extends.<Class>.get<Class>(gameObject)   the get-or-add function of each forwarder
//                                           (AnimationExt: getAnimationExtBehaviour)
//   the properties of event_forwarders.h     read and write a function (or nil)
//   Extends.LuaTableExtBehaviour.luatable     a table (or nil)
//   Extends.OnDestroyExtBehaviour.mOnDestroyListeners
//                                           comp.mOnDestroyListeners = comp.mOnDestroyListeners + fn
//                                           (or - fn); nothing else may be assigned
//   Extends.AnimationExt:Event(text)         calls Event_Lua
//
// BindSceneEngineTypes registers, in module engine: Collision2D (collider, otherCollider,
// rigidbody, otherRigidbody, gameObject, transform, relativeVelocity, contactCount), Collision
// (collider, rigidbody, gameObject, transform, relativeVelocity, contactCount), Collider2D and
// its BoxCollider2D / CircleCollider2D / PolygonCollider2D (isTrigger, offset, attachedRigidbody;
// size / radius), Rigidbody2D (velocity, angularVelocity, gravityScale), Collider, BoxCollider,
// SphereCollider, Rigidbody (velocity, useGravity, isKinematic), PointerEventData (pointerId,
// position, delta, pressPosition, clickTime, clickCount, eligibleForClick, dragging,
// pointerEnter, pointerPress, rawPointerPress, pointerDrag, pointerCurrentRaycast: the hit
// object), Camera (orthographic, orthographicSize, fieldOfView, aspect, nearClipPlane,
// farClipPlane, depth, pixelWidth, pixelHeight, Camera.main, WorldToScreenPoint,
// ScreenToWorldPoint, WorldToViewportPoint, ViewportToWorldPoint, ScreenToViewportPoint,
// ViewportToScreenPoint), Input.acceleration, ParticleSystem (emissionEnabled, startLifetime)
// and Object.DontDestroyOnLoad(gameObject) (scene_manager.h).
namespace luart {
class LuaState;
}

namespace Extends {

void BindEventForwarders(luart::LuaState& state);
void BindSceneEngineTypes(luart::LuaState& state);

}  // namespace Extends
