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
// The engine records they hand over (Collision2D, Collision, PointerEventData, the colliders
// and bodies) are described with the engine's classes and bound with them (core/engine_lua.h).
namespace luart {
class LuaState;
}

namespace Extends {

void BindEventForwarders(luart::LuaState& state);

}  // namespace Extends
