#pragma once
// What the components of the namespace Extends share: the get-or-add functions and the call of
// a Lua function on an engine event.
//
// GetOrAdd<T>(object): the first T on the object that is not going (a component already marked
// for destruction is passed over: it would take the script's function with it), or a new one
// added to it. GetOrAddAwake<T>(object) does the same and, when it had to add the component
// to an object that is not active in the hierarchy, runs the wake-up step: it remembers the
// parent, switches the object on when its own switch was off, moves it to the scene root
// keeping its local position, rotation and scale, switches it off again if it was off, and puts
// it back under the remembered parent, again keeping its local values. While it is a switched-on
// root, the engine wakes and enables the components of the object and of its switched-on
// children that never woke (the new one among them); it ends under its former parent, with its
// own switch and local placement as before (its place among its siblings is the last one).
//
// CallLua(property, args...): when the handle is alive (set, not released, its state open), it
// calls the function with the arguments in a protected call and ignores its results; a dead
// handle is skipped silently. The function may replace or clear the property (or destroy the
// object) while it runs: the call reads nothing of the handle once the function runs. A Lua error comes back as
// luart::LuaException and leaves the engine callback, which the engine logs; the property keeps
// its handle. CallLuaIfReferenced tests only that the handle holds a reference, not that its
// state is open: a handle whose state has closed raises the runtime's error for a dead function.
#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/luart.h"

namespace Extends {

void WakeUp(engine::GameObject* object);

// Makes the component's engine open one luart::CallBatch around each pass of frame callbacks
// (luart::FrameCallBatch), for the forwarders that call into Lua on every frame or physics
// step: they call it when they wake.
void ShareFrameCallBatch(const engine::Component* component);

// The class name of a component type as scenes and scripts know it: the C++ name without its
// namespaces ("Extends::TimerExtBehaviour" -> "TimerExtBehaviour").
std::string ComponentClassName(const std::type_info& type);

// The engine's GameObject::GetOrAddComponent, with its refusals as errors for the script. The
// engine refuses a new component only on an object that is being destroyed (a destroy
// listener registering on its own object, for example).
template <class T>
T* GetOrAdd(engine::GameObject* object, bool* added = nullptr) {
  if (!object) throw std::invalid_argument("no scene object");
  T* component = object->GetOrAddComponent<T>(added);
  if (!component)
    throw std::runtime_error("cannot add " + ComponentClassName(typeid(T)) + " to '" + object->name() +
                             "': the object is being destroyed");
  return component;
}

template <class T>
T* GetOrAddAwake(engine::GameObject* object) {
  bool added = false;
  engine::Handle<T> component(GetOrAdd<T>(object, &added));
  if (added && !object->activeInHierarchy()) WakeUp(object);
  return component.get();
}

// InvokeHeld is the runtime's cheapest call (no call record, no copy of the handle, and inside
// a luart::CallBatch no traceback handler of its own): these calls are made for every object
// every frame. It reads nothing of the handle once the function runs, so the function may
// replace or clear the property (or destroy the object) meanwhile.
template <class... A>
void CallLua(const luart::LuaFunction& property, const A&... args) {
  property.InvokeHeldIfAlive(args...);
}

template <class... A>
void CallLuaIfReferenced(const luart::LuaFunction& property, const A&... args) {
  if (property.empty() || property.ref() == LUA_NOREF || property.ref() == LUA_REFNIL) return;
  property.InvokeHeld(args...);
}

}  // namespace Extends
