#pragma once
// SceneObjectExtensions: the operations scripts call as methods of any scene object
// (obj:Update_Lua(fn)); the binding registers each on the scene-object class
// (scene_object_extensions_lua.cpp). Most find or add one Extends component on the object
// (get-or-add, ext_behaviour.h) and hand the rest of the call to it.
//
// Forwarder registration: for every event property P of event_forwarders.h there is a setter
// P(fn) that assigns fn (nil clears) and a remover P_Remove_Lua() that assigns nil (for example
// Update_Lua / Update_Remove_Lua); the names are those of the properties, except that the
// animation event's are AnimationEvent_Lua / AnimationEvent_Remove_Lua and that focus and pause
// have no remover (pass nil). A remover adds the component when the object has none.
//
// Followers (followers.h): KeepPositionOffest, KeepScreenPositionOffest, KeepPositionFollow,
// StopPositionAction, PositionAction_RefreshInLateUpdate, KeepRotationSame (KeepSameRotation),
// the six KeepRotationOffest_ methods, StopRotationAction, RotationAction_RefreshInLateUpdate,
// KeepScaleOffest, StopScaleAction: each gets or adds the follower and calls the operation
// with the same arguments.
//
// setEatTouch(flag): gets or adds the raycast-only graphic "NoDrawingRayCast" (a UI graphic that
// draws nothing, added by its registered name through the engine's component registry) and
// sets its raycast-target switch: on, touches on the object's rectangle stop there. An object
// that refuses it (it carries another UI graphic), or a registry without it, raises an error.
//
// setSortingOrder(order) runs ApplySortingOrder(transform, order, true, true, true):
//   the node's canvas with overrideSorting takes the order (any canvas makes the canvas search
//   go on below; an overriding one ends it below unless the node is the start), its sorting
//   group takes the order (and ends the group search below unless the node is the start); the
//   walk goes on to every child, inactive ones too, while either search goes on.
// getSortingOrder(): the object's canvas's sortingOrder; an object without a canvas gets an
// overriding canvas of order 0 first.
//
// stopParticleEmission / playParticleEmission switch the emission of the particle systems of
// the object and its active descendants; getParticleMaxLeftTime returns the largest start
// lifetime constant among them (0 without any); stopParticleEmissionAndReturnMaxLeftTime does
// both in one pass.
//
// addSchedule(fn, interval, count [, unscaled]): gets or adds TimerExtBehaviour and returns the
// new CountTimerInfo (timer_ext_behaviour.h); the count is cut toward zero and saturates at the
// 32-bit range (not a number gives 0).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/lua/luart.h"
#include "resources/timer_manager.h"

namespace engine {
class GameObject;
class Transform;
}

namespace AppFramework {

class SceneObjectExtensions {
 public:
  SceneObjectExtensions() = delete;

  template <class T, luart::LuaFunction T::*Property, T* (*Get)(engine::GameObject*)>
  static void Set(engine::GameObject* object, luart::LuaFunction fn) {
    Get(object)->*Property = std::move(fn);
  }
  template <class T, luart::LuaFunction T::*Property, T* (*Get)(engine::GameObject*)>
  static void Remove(engine::GameObject* object) {
    Get(object)->*Property = luart::LuaFunction();
  }

  // Gets or adds a component through `Get` and calls its operation `Method` with the rest of
  // the arguments: Forward<&T::getT, &T::Op>::Call(object, args...).
  template <auto Get, auto Method>
  struct Forward;
  template <class C, class B, class... A, C* (*Get)(engine::GameObject*), void (B::*Method)(A...)>
  struct Forward<Get, Method> {
    static void Call(engine::GameObject* object, A... args) { (Get(object)->*Method)(std::move(args)...); }
  };

  static std::shared_ptr<CountTimerInfo> addSchedule(engine::GameObject* object, luart::LuaFunction fn, float interval,
                                                     int32_t count, std::optional<bool> unscaled);

  static void setEatTouch(engine::GameObject* object, bool flag);
  static void setSortingOrder(engine::GameObject* object, int32_t order);
  static void ApplySortingOrder(engine::Transform* node, int32_t order, bool searchCanvas, bool searchGroup,
                                bool isStart);
  static int32_t getSortingOrder(engine::GameObject* object);
  static void stopParticleEmission(engine::GameObject* object);
  static void playParticleEmission(engine::GameObject* object);
  static float getParticleMaxLeftTime(engine::GameObject* object);
  static float stopParticleEmissionAndReturnMaxLeftTime(engine::GameObject* object);

  static void setLuaTable(engine::GameObject* object, luart::LuaTable table);
  // The table held, or an empty handle (nil) when none is held or it was released.
  static luart::LuaTable getLuaTable(engine::GameObject* object);
};

}  // namespace AppFramework
