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

  static void setLuaTable(engine::GameObject* object, luart::LuaTable table);
  // The table held, or an empty handle (nil) when none is held or it was released.
  static luart::LuaTable getLuaTable(engine::GameObject* object);
};

}  // namespace AppFramework
