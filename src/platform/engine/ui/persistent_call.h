#pragma once
// Event bindings of scene files: an event (a PersistentEvent field of a component, an
// animation event) calls a member of a component on a target object, by name. The members
// are those of the component's class description (class_description.h): a method with no or
// one argument, or a writable property (named_call.h). Component types registered field by
// field name theirs with ComponentTypeBuilder::Method (scene_reader.h), without arguments.
//
// In a scene file an event field holds a list of calls:
//   "onClick": [ { "target": {"ref": "/Pot"}, "component": "Pot", "method": "DODark" },
//                { "target": {"ref": "/Fish"}, "component": "AnimationClip2DPlay",
//                  "method": "PlayAnimation", "argument": 2 } ]
// "target" is a reference as any object field (resolved once the description is built),
// "component" a registered type name and "method" the name of one of its members. A member
// that takes an argument gets the call's "argument", read as a scene file gives a value of
// the member's type, or, without one, the value the event passes (a listener's response
// passes its value; a click passes none); a member without argument ignores the event's
// value. A call with the wrong shape (not an object, a missing or non-text "component" or
// "method"), an "argument" that does not fit the member, or one for a member that takes none
// is a bad description (FieldError). Everything else is looked up each time the event fires:
// the target object (absent when never found or destroyed since), its first component of
// that type, the member, the argument (a call without one needs an event's value of a kind
// that converts, named_call.h). When one of them is missing the call logs an error line
// naming what is missing and does nothing; the event's other calls still run. An exception
// thrown by the member reaches whoever fired the event (the event system and the animation
// player log it).
//
// Animation events (animation.h) reach described methods too.
//
// EventBinding ("EventBinding" in scene files, field "onClick") is the generic binding: it
// fires its onClick when the UI event system sends it a pointer click.
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/base/persistent_event.h"
#include "platform/engine/objects/class_description.h"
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
  // The call's own argument (read from "argument"); none: the member takes the event's value,
  // or nothing.
  std::optional<Value> argument;
  // The registry whose methods it calls: the one the scene was built with, which must outlive
  // the call (the process-wide registry does); nullptr for the process-wide one.
  const ComponentRegistry* registry = nullptr;

  // Calls the member with the call's argument, or else with the event's `value` (none for an
  // event without a value; see the header comment); false, with an error line, when
  // something is missing.
  bool Invoke(const Value& value = {}) const;
};

namespace persistent_detail {
// The value an event passes, boxed.
template <class A>
Value EventValue(const A& a) {
  using D = std::remove_cv_t<std::remove_pointer_t<A>>;
  if constexpr (std::is_pointer_v<A> && std::is_base_of_v<Object, D>) return Handle<Object>(const_cast<D*>(a));
  else return Value(a);
}
}  // namespace persistent_detail

// Reads a list of calls of the context's registry; their targets are filled in once the
// description is built.
std::vector<std::shared_ptr<PersistentCall>> ReadPersistentCalls(const nlohmann::json& value, SceneContext& context);

// Adds each call of the list as a listener of `event`, which passes its value (if it has one)
// to the calls.
template <class... A>
void BindPersistentCalls(PersistentEvent<A...>& event, const nlohmann::json& value, SceneContext& context) {
  static_assert(sizeof...(A) <= 1, "an event passes no or one value to its calls");
  for (auto& call : ReadPersistentCalls(value, context)) {
    if constexpr (sizeof...(A) == 0)
      event.AddListener([call] { call->Invoke(); });
    else
      event.AddListener([call](const A&... a) { call->Invoke(persistent_detail::EventValue(a...)); });
  }
}

class EventBinding final : public Component, public PointerClickHandler {
 public:
  std::string TypeName() const override { return "EventBinding"; }
  PersistentEvent<> onClick;
  void OnPointerClick(const std::shared_ptr<PointerEventData>& data) override;
};

// Describes "EventBinding" (its scene field onClick).
void DescribeEventBinding(ClassTable& table);

}  // namespace engine
