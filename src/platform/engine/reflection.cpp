/*
 * Keeps one Type record per C++ type and reads or writes object properties through boxed values.
 * Registry::Instance fills the shared registry from the class table; AddDescribed turns each
 * usable description into a Property whose closures convert between the two Value variants. A
 * lookup starts at a Type and climbs base_, then Property checks the target before it runs the
 * closure. Type records stay at a fixed address, so identity is a pointer comparison, and a type
 * must be registered before a property can be declared with it.
 */
#include "platform/engine/reflection.h"

#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"

namespace engine::reflection {

// These names repeat the ones the Registry constructor registers, so both type names in a mismatch
// message agree. A boxed enumeration holds an int64_t and therefore reads as "long".
std::string BoxedTypeName(const Value& value) {
  struct Names {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(const Rect2D&) const { return "Rect"; }
    std::string operator()(const Color&) const { return "Color"; }
    std::string operator()(const Vector4&) const { return "Vector4"; }
    std::string operator()(const Vector3&) const { return "Vector3"; }
    std::string operator()(const Vector2&) const { return "Vector2"; }
    std::string operator()(int32_t) const { return "int"; }
    std::string operator()(int64_t) const { return "long"; }
    std::string operator()(float) const { return "float"; }
    std::string operator()(double) const { return "double"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(bool) const { return "bool"; }
    // Asks the shared registry for the class, even when the property at hand belongs to a registry
    // of its own.
    std::string operator()(const Handle<Object>& h) const {
      return h ? Registry::Instance().RuntimeType(*h.get()).name() : "null";
    }
  };
  return std::visit(Names{}, value);
}

namespace detail {
// An int32_t given to a float property yields "Object of type 'int' cannot be converted to type
// 'float'."
void ThrowMismatch(const Value& value, const Type& type) {
  throw ReflectionError("Object of type '" + BoxedTypeName(value) + "' cannot be converted to type '" + type.name() +
                        "'.");
}
}  // namespace detail

Value Property::GetValue(const Object& target) const {
  if (!get_) throw ReflectionError("Property get method not found.");
  // Must come before the getter: the closures built by ClassBuilder static_cast the target to the
  // declaring class without a check of their own.
  if (!declaring_->IsInstance(target)) throw ReflectionError("Object does not match target type.");
  return get_(target);
}

// Conversion happens inside set_, through Unbox or ToDescribed, so a mismatched value throws
// before the class's own setter is called.
void Property::SetValue(Object& target, const Value& value) const {
  if (!set_) throw ReflectionError("Property set method not found.");
  if (!declaring_->IsInstance(target)) throw ReflectionError("Object does not match target type.");
  set_(target, value);
}

bool Type::IsSubclassOf(const Type& other) const {
  for (const Type* t = base_; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

// The nearest declaration hides one of the same name higher up. The result points into that type's
// map and lasts until the class is declared again.
const Property* Type::GetProperty(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_) {
    auto it = t->properties_.find(name);
    if (it != t->properties_.end()) return &it->second;
  }
  return nullptr;
}

const Field* Type::GetField(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_) {
    auto it = t->fields_.find(name);
    if (it != t->fields_.end()) return &it->second;
  }
  return nullptr;
}

// For the chain Transform -> Component -> Object the loop counts two steps, so Transform has depth
// 2.
int Type::depth() const {
  int n = 0;
  for (const Type* t = base_; t; t = t->base_) ++n;
  return n;
}

Registry::Registry() {
  AddValueType<Rect2D>("Rect");
  AddValueType<Color>("Color");
  AddValueType<Vector4>("Vector4");
  AddValueType<Vector3>("Vector3");
  AddValueType<Vector2>("Vector2");
  AddValueType<int32_t>("int");
  AddValueType<int64_t>("long");
  AddValueType<float>("float");
  AddValueType<double>("double");
  AddValueType<std::string>("string");
  AddValueType<bool>("bool");
  Type& object = Add(std::type_index(typeid(Object)), "Object");
  // Extend below throws unless this flag is set, and the "name" property needs the string type
  // registered above.
  object.is_class_ = true;
  object.is_instance_ = [](const Object&) { return true; };
  object_type_ = &object;
  Extend<Object>().Property<std::string>(
      "name", [](const Object& o) { return o.name(); }, [](Object& o, std::string v) { o.set_name(std::move(v)); });
}

// Counts every described property, also the static or unreadable ones AddDescribed skips; the sum
// only serves Instance for comparison with an earlier one.
size_t Registry::MemberCount(const engine::ClassTable& table) {
  size_t n = 0;
  for (const engine::ClassDescription& d : table.classes()) n += d.properties.size();
  return n;
}

// by_name_ owns the records while by_cpp_ and in_order_ hold plain pointers to them; a separate
// allocation for each Type keeps those pointers good as the containers grow.
Type& Registry::Add(std::type_index key, std::string name) {
  if (auto it = by_cpp_.find(key); it != by_cpp_.end() && it->second->name_ != name)
    throw std::logic_error("reflection: " + name + " is registered as " + it->second->name_);
  std::unique_ptr<Type>& slot = by_name_[name];
  if (slot) {
    // Declared again: the record stays (others point at it), its members start afresh.
    if (by_cpp_.at(key) != slot.get()) throw std::logic_error("reflection: two types named " + name);
    // Property and Field pointers handed out earlier for this type become invalid here; pointers
    // to the Type itself do not.
    slot->properties_.clear();
    slot->fields_.clear();
    return *slot;
  }
  slot = std::make_unique<Type>();
  slot->name_ = std::move(name);
  by_cpp_[key] = slot.get();
  in_order_.push_back(slot.get());
  return *slot;
}

const Type* Registry::Find(std::type_index type) const {
  auto it = by_cpp_.find(type);
  return it == by_cpp_.end() ? nullptr : it->second;
}

const Type* Registry::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const Type& Registry::RuntimeType(const Object& object) const {
  // An exact match on the C++ class avoids the scan. Otherwise the deepest class that accepts the
  // object wins: an unregistered subclass of Component gives Component (depth 1) over Object
  // (depth 0). At equal depth the earlier registration stays.
  if (const Type* exact = Find(std::type_index(typeid(object))); exact && exact->isClass()) return *exact;
  const Type* best = object_type_;
  for (const Type* t : in_order_)
    if (t->isClass() && t->depth() > best->depth() && t->IsInstance(object)) best = t;
  return *best;
}

// ---- the class table ----

namespace {

// The reflection type of a described value type; nullptr for kinds reflection has no type
// for (quaternions, lists, optional texts).
const Type* DescribedType(const Registry& r, const engine::ValueType& t) {
  using engine::ValueKind;
  switch (t.kind) {
    case ValueKind::Bool: return r.TypeOf<bool>();
    case ValueKind::Int: return r.TypeOf<int32_t>();
    case ValueKind::Long: return r.TypeOf<int64_t>();
    case ValueKind::Float: return r.TypeOf<float>();
    case ValueKind::Double: return r.TypeOf<double>();
    case ValueKind::String: return r.TypeOf<std::string>();
    case ValueKind::Vector2: return r.TypeOf<Vector2>();
    case ValueKind::Vector3: return r.TypeOf<Vector3>();
    case ValueKind::Vector4: return r.TypeOf<Vector4>();
    case ValueKind::Color: return r.TypeOf<Color>();
    case ValueKind::Rect: return r.TypeOf<Rect2D>();
    case ValueKind::Enum:
    // Gives nullptr when that enumeration or class has no record yet, and AddDescribed then leaves
    // the property out.
    case ValueKind::Object: return r.Find(std::type_index(*t.cpp));
    default: return nullptr;
  }
}

Value FromDescribed(const engine::Value& v) {
  return std::visit(
      [](const auto& x) -> Value {
        using X = std::decay_t<decltype(x)>;
        // Decided at compile time for each alternative: what reflection can box is copied, while
        // quaternions, lists and optional texts become nothing.
        if constexpr (std::is_constructible_v<Value, X> && !std::is_same_v<X, std::optional<std::string>> &&
                      !std::is_same_v<X, Quaternion> && !std::is_same_v<X, std::vector<std::string>> &&
                      !std::is_same_v<X, std::vector<Handle<Object>>>)
          return Value(x);
        else
          return std::monostate{};
      },
      v);
}

// The boxed value as the description takes it, after reflection's own checks: a value of
// the declared type exactly (an enumeration by its number, an object of the declared class).
engine::Value ToDescribed(const Value& v, const engine::ValueType& t, const Type& declared) {
  using engine::ValueKind;
  // Nothing skips the type check and is passed on as nothing to engine::SetValue.
  if (std::holds_alternative<std::monostate>(v)) return std::monostate{};
  bool fits = false;
  // No numeric widening takes place: an int32_t 3 for a Long property leaves fits false and
  // throws, and an enumeration takes only an int64_t. Kinds not listed refuse every value but
  // nothing.
  switch (t.kind) {
    case ValueKind::Bool: fits = std::holds_alternative<bool>(v); break;
    case ValueKind::Int: fits = std::holds_alternative<int32_t>(v); break;
    case ValueKind::Long:
    case ValueKind::Enum: fits = std::holds_alternative<int64_t>(v); break;
    case ValueKind::Float: fits = std::holds_alternative<float>(v); break;
    case ValueKind::Double: fits = std::holds_alternative<double>(v); break;
    case ValueKind::String: fits = std::holds_alternative<std::string>(v); break;
    case ValueKind::Vector2: fits = std::holds_alternative<Vector2>(v); break;
    case ValueKind::Vector3: fits = std::holds_alternative<Vector3>(v); break;
    case ValueKind::Vector4: fits = std::holds_alternative<Vector4>(v); break;
    case ValueKind::Color: fits = std::holds_alternative<Color>(v); break;
    case ValueKind::Rect: fits = std::holds_alternative<Rect2D>(v); break;
    case ValueKind::Object:
      // An absent reference fits any declared class; a present object must be an instance of it.
      if (const auto* h = std::get_if<Handle<Object>>(&v)) fits = !h->get() || declared.IsInstance(*h->get());
      break;
    default: break;
  }
  if (!fits) detail::ThrowMismatch(v, declared);
  return std::visit([](const auto& x) -> engine::Value { return engine::Value(x); }, v);
}

}  // namespace

void Registry::AddDescribed(const engine::ClassTable& table) {
  // Enumerations go first so that the properties read below can find their types. One registered
  // earlier keeps its record.
  for (const engine::EnumDescription& e : table.enums())
    if (!Find(std::type_index(*e.type))) Add(std::type_index(*e.type), e.name).is_enum_ = true;
  for (const engine::ClassDescription& d : table.classes()) {
    if (!d.engine_object) continue;
    Type* type = nullptr;
    if (auto it = by_cpp_.find(std::type_index(*d.type)); it != by_cpp_.end()) {
      // A class registered earlier keeps its name, base and instance test; only the described
      // properties are added or replaced.
      type = it->second;
    } else {
      type = &Add(std::type_index(*d.type), d.name);
      type->is_class_ = true;
      // The base must stand earlier in the table, or base_ stays null and inherited members are
      // not found.
      type->base_ = d.base ? Find(std::type_index(*d.base->type)) : nullptr;
      type->is_instance_ = d.is;
    }
    // A class may gain members after it was first read (Extend): take every one again.
    for (const engine::PropertyDescription& p : d.properties) {
      // A static property has no target object to read from, and one without a getter is left out
      // even if it has a setter.
      if (p.is_static || !p.get) continue;
      const Type* declared = DescribedType(*this, p.type);
      if (!declared) continue;
      reflection::Property out;
      out.name_ = p.name;
      out.type_ = declared;
      out.declaring_ = type;
      // Both closures refer to the table's own description rather than a copy, so it has to stay
      // alive and in place while they are used. Taking every property again also renews these
      // references.
      out.get_ = [&p](const Object& o) { return FromDescribed(engine::GetValue(p, o)); };
      if (p.set)
        out.set_ = [&p, declared](Object& o, const Value& v) { engine::SetValue(p, o, ToDescribed(v, p.type, *declared)); };
      type->properties_[p.name] = std::move(out);
    }
  }
  described_ = table.size();
}

Registry& Registry::Instance() {
  // Created on first use and never deleted, so it remains usable while other static objects are
  // destroyed at exit.
  static Registry* registry = new Registry();
  // The table grows as the system describes its classes: take what is new.
  const engine::ClassTable& table = engine::EngineClasses();
  // The class count alone would miss a known class that gained a property: with 10 classes and 50
  // properties, a 51st changes only the second number.
  if (registry->described_ != table.size() || registry->described_members_ != MemberCount(table)) {
    registry->AddDescribed(table);
    registry->described_members_ = MemberCount(table);
  }
  return *registry;
}

}  // namespace engine::reflection
