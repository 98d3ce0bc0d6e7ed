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
#include <string>

#include "platform/lua/luart.h"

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

  static void setLuaTable(engine::GameObject* object, luart::LuaTable table);
  // The table held, or an empty handle (nil) when none is held or it was released.
  static luart::LuaTable getLuaTable(engine::GameObject* object);
};

}  // namespace AppFramework
