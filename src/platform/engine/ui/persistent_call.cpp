#include "platform/engine/ui/persistent_call.h"

#include "platform/engine/base/log.h"

namespace engine {

bool PersistentCall::Invoke() const {
  const ComponentRegistry& registry = this->registry ? *this->registry : ComponentRegistry::Instance();
  const std::string what = component + "." + method;
  GameObject* object = target.get();
  if (!object) {
    Log::Error("Event binding " + what + ": the target object is missing");
    return false;
  }
  const ComponentType* type = registry.Find(component);
  if (!type || !type->is) {
    Log::Error("Event binding " + what + ": unknown component type '" + component + "'");
    return false;
  }
  auto found = type->methods.find(method);
  if (found == type->methods.end()) {
    Log::Error("Event binding " + what + ": " + component + " has no method '" + method + "' without arguments");
    return false;
  }
  Component* c = object->GetComponent(ComponentPredicate(type->is));
  if (!c) {
    Log::Error("Event binding " + what + ": '" + object->name() + "' has no " + component);
    return false;
  }
  found->second(*c);
  return true;
}

std::vector<std::shared_ptr<PersistentCall>> ReadPersistentCalls(const nlohmann::json& value, SceneContext& context) {
  if (!value.is_array()) throw FieldError("expected an array of calls");
  std::vector<std::shared_ptr<PersistentCall>> calls;
  for (const auto& e : value) {
    if (!e.is_object() || !e.contains("component") || !e["component"].is_string() || !e.contains("method") ||
        !e["method"].is_string())
      throw FieldError("expected a call {\"target\": {\"ref\": ...}, \"component\": ..., \"method\": ...}");
    auto call = std::make_shared<PersistentCall>();
    call->component = e["component"].get<std::string>();
    call->method = e["method"].get<std::string>();
    call->registry = &context.registry();
    std::string path = e.contains("target") ? scene_detail::RefPath(e["target"]) : std::string();
    if (!path.empty())
      context.AfterBuild([call, path, &context] { call->target = Handle<GameObject>(context.Resolve(path)); });
    calls.push_back(std::move(call));
  }
  return calls;
}

int InvokeRegisteredMethod(GameObject& object, std::string_view method, const ComponentRegistry& registry) {
  // Handles: a method may destroy components (or the object) of this list.
  std::vector<Handle<Component>> components;
  for (Component* c : object.components()) components.emplace_back(c);
  int called = 0;
  for (const Handle<Component>& h : components) {
    Component* c = h.get();
    if (!c) continue;
    const ComponentType* type = registry.TypeOf(*c);
    if (!type) continue;
    auto found = type->methods.find(method);
    if (found == type->methods.end()) continue;
    found->second(*c);
    ++called;
  }
  return called;
}

void EventBinding::OnPointerClick(const std::shared_ptr<PointerEventData>&) { onClick.Invoke(); }

void DescribeEventBinding(ClassTable& table) {
  table.Describe<EventBinding, Component>("EventBinding")
      .SceneField("onClick", [](EventBinding& b, const nlohmann::json& v, SceneContext& context) {
        BindPersistentCalls(b.onClick, v, context);
      });
}

}  // namespace engine
