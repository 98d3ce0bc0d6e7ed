/*
 * Turns a scene file's list of calls into objects that find a component's member by name and call
 * it. Reading checks the shape of each call and converts its argument at once, but leaves the
 * target to be filled in after the build. Invoke then looks up the type, member and component
 * afresh on each firing, and reports a failed lookup or conversion with a log line and false
 * instead of throwing. Reading and firing share FindMember, so both apply the same precedence
 * among members.
 */
#include "platform/engine/ui/persistent_call.h"

#include "platform/engine/base/log.h"
#include "platform/engine/objects/named_call.h"

namespace engine {

namespace {

// The member of the type that calls of that name reach: a described method or writable
// property, else a method registered without arguments.
struct Member {
  // At most one of the two is set by FindMember. The registered pointer refers into the type's own
  // method table, so a Member is meant for immediate use, not for keeping.
  NamedCall described;
  const ComponentMethod* registered = nullptr;
  explicit operator bool() const { return described || registered; }
  bool takes_argument() const { return described && described.takes_argument(); }
};

Member FindMember(const ComponentType& type, std::string_view name) {
  Member m;
  if (type.description) m.described = FindNamedCall(*type.description, name, /*properties=*/true);
  if (!m.described) {
    // Reached only when the description has no such member, so a described one hides a registered
    // one of the same name.
    auto found = type.methods.find(name);
    if (found != type.methods.end()) m.registered = &found->second;
  }
  return m;
}

// The call's "argument", read as the scene file gives a value of the member's parameter type.
// A call whose type or member is unknown is reported when the event fires, as any such call;
// its argument is not read.
std::optional<Value> ReadArgument(const PersistentCall& call, const nlohmann::json& v, SceneContext& context) {
  const ComponentType* type = context.registry().Find(call.component);
  Member member = type ? FindMember(*type, call.method) : Member{};
  // An unknown member also answers false to takes_argument, so the test for a found member comes
  // first; otherwise a misspelt name would be reported as taking no argument.
  if (member && !member.takes_argument())
    throw FieldError(call.component + "." + call.method + " takes no argument");
  if (!member) return std::nullopt;
  // The argument is dressed up as a field description so that the reader for described fields can
  // parse it.
  PropertyDescription as_field;
  as_field.name = "argument";
  as_field.type = member.described.param();
  // VisitKind turns the run-time kind into a compile-time constant, which lets the storage be
  // declared with the matching C++ type before it is filled and boxed.
  return VisitKind(as_field.type.kind, [&](auto k) -> Value {
    StorageOf<decltype(k)::value> storage{};
    scene_detail::ReadDescribed(as_field, v, context, &storage);
    return FromStorage(as_field.type, &storage);
  });
}

std::string ValueTypeName(const Value& value) {
  ValueKind kind = KindOfValue(value);
  return kind == ValueKind::Object ? "object" : KindName(kind);
}

}  // namespace

bool PersistentCall::Invoke(const Value& value) const {
  const ComponentRegistry& registry = this->registry ? *this->registry : ComponentRegistry::Instance();
  const std::string what = component + "." + method;
  GameObject* object = target.get();
  if (!object) {
    Log::Error("Event binding " + what + ": the target object is missing");
    return false;
  }
  const ComponentType* type = registry.Find(component);
  // The type's `is` predicate is what picks the component on the object below, so a type without
  // one is treated as unknown.
  if (!type || !type->is) {
    Log::Error("Event binding " + what + ": unknown component type '" + component + "'");
    return false;
  }
  Member member = FindMember(*type, method);
  if (!member) {
    Log::Error("Event binding " + what + ": " + component + " has no method '" + method + "' with no or one argument");
    return false;
  }
  Component* c = object->GetComponent(ComponentPredicate(type->is));
  if (!c) {
    Log::Error("Event binding " + what + ": '" + object->name() + "' has no " + component);
    return false;
  }
  // Registered methods receive only the component; the call's argument and the event's value are
  // both ignored.
  if (member.registered) {
    (*member.registered)(*c);
    return true;
  }
  // The call's own argument wins over the event's value. For a click, which passes nothing, a call
  // without an argument leaves this empty, and a member that needs one is refused below.
  Value given = argument ? *argument : value;
  std::optional<Value> converted;
  if (member.takes_argument()) {
    if (std::holds_alternative<std::monostate>(given)) {
      Log::Error("Event binding " + what + ": needs an argument of type '" + member.described.param().TypeName() +
                 "' and neither the call nor the event gives one");
      return false;
    }
    converted = ConvertArgument(member.described.param(), given);
    if (!converted) {
      Log::Error("Event binding " + what + ": the event's value of type '" + ValueTypeName(given) +
                 "' does not fit type '" + member.described.param().TypeName() + "'");
      return false;
    }
  }
  // A member without a parameter gets an empty value, so an event value of an unsuitable kind
  // cannot make such a call fail.
  member.described.Call(*c, converted ? *converted : Value{});
  return true;
}

std::vector<std::shared_ptr<PersistentCall>> ReadPersistentCalls(const nlohmann::json& value, SceneContext& context) {
  if (!value.is_array()) throw FieldError("expected an array of calls");
  std::vector<std::shared_ptr<PersistentCall>> calls;
  for (const auto& e : value) {
    // The order of the tests matters: e is const, and indexing a const JSON object with a missing
    // key is undefined, so contains must come before each lookup.
    if (!e.is_object() || !e.contains("component") || !e["component"].is_string() || !e.contains("method") ||
        !e["method"].is_string())
      throw FieldError("expected a call {\"target\": {\"ref\": ...}, \"component\": ..., \"method\": ...}");
    auto call = std::make_shared<PersistentCall>();
    call->component = e["component"].get<std::string>();
    call->method = e["method"].get<std::string>();
    call->registry = &context.registry();
    // ReadArgument looks the member up by the call's component and method, so both must be filled
    // in first.
    if (e.contains("argument")) call->argument = ReadArgument(*call, e["argument"], context);
    std::string path = e.contains("target") ? scene_detail::RefPath(e["target"]) : std::string();
    // The target may be an object that is not built yet, so resolving waits. The lambda shares
    // ownership of the call, so the listener holding the same pointer sees the target once set;
    // the context is held by reference and must live until then. Without a path the target stays
    // empty, and Invoke logs that on each firing.
    if (!path.empty())
      context.AfterBuild([call, path, &context] { call->target = Handle<GameObject>(context.Resolve(path)); });
    calls.push_back(std::move(call));
  }
  return calls;
}

void EventBinding::OnPointerClick(const std::shared_ptr<PointerEventData>&) { onClick.Invoke(); }

void DescribeEventBinding(ClassTable& table) {
  table.Describe<EventBinding, Component>("EventBinding")
      .SceneField("onClick", [](EventBinding& b, const nlohmann::json& v, SceneContext& context) {
        // Binding adds listeners and leaves those already on onClick in place.
        BindPersistentCalls(b.onClick, v, context);
      });
}

}  // namespace engine
