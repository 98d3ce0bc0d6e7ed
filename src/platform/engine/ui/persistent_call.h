#pragma once
// Event bindings of scene files: an event (a PersistentEvent field of a component, an
// animation event) calls a public method without arguments of a component on a target object,
// by name. The methods are those registered per component type with
// ComponentTypeBuilder::Method (scene_reader.h):
//   registry.Register<Pot>("Pot").Method("DOBright", &Pot::DOBright).Method("DODark", &Pot::DODark);
//
// In a scene file an event field holds a list of calls:
//   "onClick": [ { "target": {"ref": "/Pot"}, "component": "Pot", "method": "DODark" } ]
// "target" is a reference as any object field (resolved once the description is built),
// "component" a registered type name and "method" one of its registered methods. A call with
// the wrong shape (not an object, a missing or non-text "component" or "method") is a bad
// description (FieldError). Everything else is looked up each time the event fires: the
// target object (absent when never found or destroyed since), its first component of that
// type, the method. When one of them is missing the call logs an error line naming what is
// missing and does nothing; the event's other calls still run. An exception thrown by the
// method reaches whoever fired the event (the event system and the animation player log it).
//
// Animation events (animation.h) reach registered methods too: an event whose function name
// is a method registered for the type of one of the object's components calls it on that
// component.
//
// EventBinding ("EventBinding" in scene files, field "onClick") is the generic binding: it
// fires its onClick when the UI event system sends it a pointer click.
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/base/persistent_event.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/event_system.h"

namespace engine {

struct PersistentCall {
  Handle<GameObject> target;
  std::string component;
  std::string method;
  // The registry whose methods it calls: the one the scene was built with, which must outlive
  // the call (the process-wide registry does); nullptr for the process-wide one.
  const ComponentRegistry* registry = nullptr;

  // Calls the method (see the header comment); false, with an error line, when something is
  // missing.
  bool Invoke() const;
};

// Reads a list of calls of the context's registry; their targets are filled in once the
// description is built.
std::vector<std::shared_ptr<PersistentCall>> ReadPersistentCalls(const nlohmann::json& value, SceneContext& context);

// Adds each call of the list as a listener of `event` (its arguments are not passed on).
template <class... A>
void BindPersistentCalls(PersistentEvent<A...>& event, const nlohmann::json& value, SceneContext& context) {
  for (auto& call : ReadPersistentCalls(value, context))
    event.AddListener([call](A...) { call->Invoke(); });
}

// Calls, on every component of `object` whose registered type has a method of that name, the
// method; returns how many were called.
int InvokeRegisteredMethod(GameObject& object, std::string_view method,
                           const ComponentRegistry& registry = ComponentRegistry::Instance());

class EventBinding final : public Component, public PointerClickHandler {
 public:
  std::string TypeName() const override { return "EventBinding"; }
  PersistentEvent<> onClick;
  void OnPointerClick(const std::shared_ptr<PointerEventData>& data) override;
};

// Describes "EventBinding" (its scene field onClick).
void DescribeEventBinding(ClassTable& table);

}  // namespace engine
