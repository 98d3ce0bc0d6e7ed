/*
 * Looks up class, enumeration and member descriptions by name or C++ type, and moves boxed values
 * through the accessors stored in them. Registration comes first: AddClass links a description to
 * its base, which must already be in the table, and member lookups climb those links from derived
 * to base. A read, write or call then lets VisitKind turn the run-time kind into a storage type,
 * makes a local of that type and hands its address to the type-erased accessor. ToStorage converts
 * a Value on the way in, FromStorage on the way out, and a value that does not fit raises
 * ValueError.
 */
#include "platform/engine/objects/class_description.h"

#include <typeinfo>

namespace engine {

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::None: return "nothing";
    case ValueKind::Bool: return "bool";
    case ValueKind::Int: return "int";
    case ValueKind::Long: return "long";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::OptionalText: return "optional string";
    case ValueKind::Vector2: return "Vector2";
    case ValueKind::Vector3: return "Vector3";
    case ValueKind::Vector4: return "Vector4";
    case ValueKind::Quaternion: return "Quaternion";
    case ValueKind::Color: return "Color";
    case ValueKind::Rect: return "Rect";
    case ValueKind::Enum: return "enumeration";
    case ValueKind::Object: return "object";
    case ValueKind::Strings: return "list of strings";
    case ValueKind::Objects: return "list of objects";
  }
  // Reached only by a number outside ValueKind. The switch has no default, so a compiler can warn
  // about a new kind without a case.
  return "?";
}

// Scans in declared order, so when two names share a number the first declared one is returned.
// The pointer refers into `values` and lasts only until that list changes.
const std::string* EnumDescription::NameOf(int64_t value) const {
  for (const auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

// The match is exact, including case. On failure `*out` keeps what it held.
bool EnumDescription::ValueOf(std::string_view name, int64_t* out) const {
  for (const auto& [n, v] : values)
    if (n == name) {
      *out = v;
      return true;
    }
  return false;
}

std::string ValueType::TypeName() const {
  // An Enum type without its description falls through to the generic "enumeration".
  if (kind == ValueKind::Enum && enumeration) return enumeration->name;
  if ((kind == ValueKind::Object || kind == ValueKind::Objects) && cpp) {
    if (const ClassDescription* d = ClassTable::Instance().Find(*cpp)) return d->name;
    // An undescribed class gives the type_info name, whose spelling depends on the compiler, so it
    // suits messages but not lookups.
    return cpp->name();
  }
  return KindName(kind);
}

// ---- ClassDescription ----

const PropertyDescription* ClassDescription::FindProperty(std::string_view wanted) const {
  // Each class's list is searched from the back, so a later declaration of a name replaces an
  // earlier one in the same class, and both hide the base's. This is what lets Extend redefine a
  // member without removing the old entry.
  for (const ClassDescription* c = this; c; c = c->base)
    for (auto it = c->properties.rbegin(); it != c->properties.rend(); ++it)
      if (it->name == wanted) return &*it;
  return nullptr;
}

const MethodDescription* ClassDescription::FindMethod(std::string_view wanted) const {
  for (const ClassDescription* c = this; c; c = c->base)
    for (auto it = c->methods.rbegin(); it != c->methods.rend(); ++it)
      if (it->name == wanted) return &*it;
  return nullptr;
}

const SceneFieldDescription* ClassDescription::FindSceneField(std::string_view wanted) const {
  for (const ClassDescription* c = this; c; c = c->base)
    for (auto it = c->scene_fields.rbegin(); it != c->scene_fields.rend(); ++it)
      if (it->name == wanted) return &*it;
  return nullptr;
}

bool ClassDescription::DerivesFrom(const ClassDescription& other) const {
  // Compares addresses, not names: a class has one description per table, and its address never
  // changes.
  for (const ClassDescription* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

std::vector<const PropertyDescription*> ClassDescription::SavedProperties() const {
  std::vector<const ClassDescription*> chain;
  // Inserting at the front reverses the walk: for C deriving from B deriving from A, the chain
  // becomes A, B, C.
  for (const ClassDescription* c = this; c; c = c->base) chain.insert(chain.begin(), c);
  std::vector<const PropertyDescription*> out;
  for (const ClassDescription* c : chain)
    for (const PropertyDescription& p : c->properties)
      if (p.saved() && !p.is_static && FindProperty(p.name) == &p) out.push_back(&p);
  return out;
}

// ---- ClassTable ----

namespace {
const std::string& ObjectName(const Object& o) { return o.name(); }
void SetObjectName(Object& o, std::string name) { o.set_name(std::move(name)); }
}  // namespace

ClassTable::ClassTable() {
  // Object must be described first: it becomes the front of classes_, which DescriptionOf falls
  // back on, and it is the default base that Describe looks up for engine classes.
  Describe<Object>("Object")
      .Property<&ObjectName, &SetObjectName>("name")
      .Method<&Object::instance_id>("GetInstanceID");
}

ClassTable& ClassTable::Instance() {
  // The table is allocated once and never destroyed, so pointers to descriptions stay usable even
  // while other static objects are torn down at exit.
  static ClassTable* table = new ClassTable();
  return *table;
}

// All checks come before the first change, so a call rejected by them leaves the table as it was.
// Describing a type again under the same name returns the existing entry, and `base` is then not
// looked at.
ClassDescription& ClassTable::AddClass(const std::type_info& type, std::string name, const std::type_info* base) {
  if (ClassDescription* existing = FindMutable(type)) {
    if (existing->name != name)
      throw std::logic_error("describe: " + name + " is described as " + existing->name);
    return *existing;
  }
  if (by_name_.count(name)) throw std::logic_error("describe: two classes named " + name);
  const ClassDescription* base_description = nullptr;
  if (base) {
    base_description = Find(*base);
    if (!base_description) throw std::logic_error("describe: the base class of " + name + " is not described");
  }
  // A deque keeps its elements in place as it grows at the end; base links, owner pointers and
  // both maps rely on that.
  ClassDescription& d = classes_.emplace_back();
  d.name = std::move(name);
  d.type = &type;
  d.base = base_description;
  by_name_[d.name] = &d;
  by_type_[std::type_index(type)] = &d;
  return d;
}

ClassDescription* ClassTable::FindMutable(const std::type_info& type) {
  auto it = by_type_.find(std::type_index(type));
  return it == by_type_.end() ? nullptr : it->second;
}

EnumDescription& ClassTable::AddEnum(const std::type_info& type, std::string name) {
  for (EnumDescription& e : enums_)
    if (*e.type == type) {
      // The entry is reused rather than replaced because ValueTypes already hold its address. Its
      // values are cleared so that the new list does not pile up on the old one.
      e.values.clear();
      return e;
    }
  EnumDescription& e = enums_.emplace_back();
  e.name = std::move(name);
  e.type = &type;
  return e;
}

const ClassDescription* ClassTable::Find(std::string_view name) const {
  // The map's transparent comparator lets a string_view be looked up without building a
  // std::string.
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const ClassDescription* ClassTable::Find(const std::type_info& type) const {
  auto it = by_type_.find(std::type_index(type));
  return it == by_type_.end() ? nullptr : it->second;
}

const EnumDescription* ClassTable::FindEnum(const std::type_info& type) const {
  for (const EnumDescription& e : enums_)
    if (*e.type == type) return &e;
  return nullptr;
}

const EnumDescription* ClassTable::FindEnum(std::string_view name) const {
  for (const EnumDescription& e : enums_)
    if (e.name == name) return &e;
  return nullptr;
}

const ClassDescription& ClassTable::DescriptionOf(const Object& object) const {
  // typeid gives the object's dynamic type, so the scan below runs only for classes that were
  // never described.
  if (const ClassDescription* exact = Find(typeid(object))) return *exact;
  // The deepest described class the object is an instance of.
  const ClassDescription* best = &classes_.front();
  int best_depth = 0;
  for (const ClassDescription& d : classes_) {
    if (!d.engine_object || !d.is || !d.is(object)) continue;
    int depth = 0;
    for (const ClassDescription* c = d.base; c; c = c->base) ++depth;
    // Depth counts the bases above a class. With Object (0), Component (1) and a described child
    // of Component (2) all matching, the child wins. On a tie the class described first stays.
    if (depth > best_depth) {
      best = &d;
      best_depth = depth;
    }
  }
  return *best;
}

namespace describe_detail {
// TypeOf in the header is written where ClassTable is only declared, so it reaches the table
// through this function.
const EnumDescription* FindEnum(const ClassTable& table, const std::type_info& type) { return table.FindEnum(type); }
}  // namespace describe_detail

// ---- values ----

ValueKind KindOfValue(const Value& value) {
  // One overload per alternative of Value; a new alternative needs its own here, or it may fail to
  // compile or convert to another kind.
  struct Kinds {
    ValueKind operator()(std::monostate) const { return ValueKind::None; }
    ValueKind operator()(bool) const { return ValueKind::Bool; }
    ValueKind operator()(int32_t) const { return ValueKind::Int; }
    ValueKind operator()(int64_t) const { return ValueKind::Long; }
    ValueKind operator()(float) const { return ValueKind::Float; }
    ValueKind operator()(double) const { return ValueKind::Double; }
    ValueKind operator()(const std::string&) const { return ValueKind::String; }
    ValueKind operator()(const std::optional<std::string>&) const { return ValueKind::OptionalText; }
    ValueKind operator()(const Vector2&) const { return ValueKind::Vector2; }
    ValueKind operator()(const Vector3&) const { return ValueKind::Vector3; }
    ValueKind operator()(const Vector4&) const { return ValueKind::Vector4; }
    ValueKind operator()(const Quaternion&) const { return ValueKind::Quaternion; }
    ValueKind operator()(const Color&) const { return ValueKind::Color; }
    ValueKind operator()(const Rect2D&) const { return ValueKind::Rect; }
    ValueKind operator()(const Handle<Object>&) const { return ValueKind::Object; }
    ValueKind operator()(const std::vector<std::string>&) const { return ValueKind::Strings; }
    ValueKind operator()(const std::vector<Handle<Object>>&) const { return ValueKind::Objects; }
  };
  return std::visit(Kinds{}, value);
}

namespace {

[[noreturn]] void Mismatch(const ValueType& type, const std::string& got) {
  throw ValueError("a value of type '" + got + "' does not fit type '" + type.TypeName() + "'");
}

void CheckObject(const ValueType& type, Object* object) {
  // A null object fits any class, and a type without an `is` test accepts every object.
  if (object && type.is && !type.is(*object))
    Mismatch(type, ClassTable::Instance().DescriptionOf(*object).name);
}

}  // namespace

void ToStorage(const ValueType& type, const Value& value, void* out) {
  // Kind None has no storage, so VisitKind throws std::logic_error for it rather than ValueError.
  VisitKind(type.kind, [&](auto k) {
    constexpr ValueKind K = decltype(k)::value;
    using S = StorageOf<K>;
    S& s = *static_cast<S*>(out);
    if (std::holds_alternative<std::monostate>(value)) {
      s = S{};
      return;
    }
    if constexpr (K == ValueKind::Enum) {
      // Only int64_t is taken as an enumerator's number; an int32_t 2 is refused as "int".
      if (const auto* n = std::get_if<int64_t>(&value)) {
        s = *n;
        return;
      }
    } else if constexpr (K == ValueKind::Object) {
      if (const auto* h = std::get_if<Handle<Object>>(&value)) {
        CheckObject(type, h->get());
        s = h->get();
        return;
      }
    } else if constexpr (K == ValueKind::Objects) {
      if (const auto* list = std::get_if<std::vector<Handle<Object>>>(&value)) {
        // The whole list is checked before it is assigned, so one wrong object leaves the storage
        // unchanged.
        for (const auto& h : *list) CheckObject(type, h.get());
        s = *list;
        return;
      }
    } else {
      // The alternative must match exactly, with no numeric conversion: a double 1.5 does not fit
      // a Float, nor an int32_t 3 a Long.
      if (const auto* v = std::get_if<S>(&value)) {
        s = *v;
        return;
      }
    }
    ValueKind got = KindOfValue(value);
    Mismatch(type, got == ValueKind::Object ? "object" : KindName(got));
  });
}

Value FromStorage(const ValueType& type, const void* storage) {
  // Handled before VisitKind, which throws on None; `storage` may be null in this case.
  if (type.kind == ValueKind::None) return std::monostate{};
  return VisitKind(type.kind, [&](auto k) -> Value {
    constexpr ValueKind K = decltype(k)::value;
    const auto& s = *static_cast<const StorageOf<K>*>(storage);
    // Value has no raw pointer alternative, so an Object* is wrapped in a Handle.
    if constexpr (K == ValueKind::Object) return Handle<Object>(s);
    else return Value(s);
  });
}

Value GetValue(const PropertyDescription& property, const void* self) {
  if (!property.get) throw ValueError("the property " + property.owner->name + "." + property.name + " cannot be read");
  return VisitKind(property.type.kind, [&](auto k) -> Value {
    constexpr ValueKind K = decltype(k)::value;
    StorageOf<K> s{};
    property.get(self, &s);
    return FromStorage(property.type, &s);
  });
}

void SetValue(const PropertyDescription& property, void* self, const Value& value) {
  if (!property.set) throw ValueError("the property " + property.owner->name + "." + property.name + " is read-only");
  VisitKind(property.type.kind, [&](auto k) {
    constexpr ValueKind K = decltype(k)::value;
    StorageOf<K> s{};
    // Converting into a local first means that a value that does not fit throws before the setter
    // touches the object.
    ToStorage(property.type, value, &s);
    property.set(self, &s);
  });
}

Value Invoke(const MethodDescription& method, void* self, const Value& arg) {
  auto call = [&](const void* in) -> Value {
    // None has no storage type, so such a method gets a null result pointer and the caller
    // receives an empty Value.
    if (method.result.kind == ValueKind::None) {
      method.invoke(self, in, nullptr);
      return std::monostate{};
    }
    return VisitKind(method.result.kind, [&](auto k) -> Value {
      constexpr ValueKind K = decltype(k)::value;
      StorageOf<K> out{};
      method.invoke(self, in, &out);
      return FromStorage(method.result, &out);
    });
  };
  // A method without a parameter ignores whatever `arg` holds.
  if (method.param.kind == ValueKind::None) return call(nullptr);
  return VisitKind(method.param.kind, [&](auto k) -> Value {
    constexpr ValueKind K = decltype(k)::value;
    StorageOf<K> in{};
    ToStorage(method.param, arg, &in);
    // `in` must live until the call returns, because a string_view parameter points into it.
    return call(&in);
  });
}

namespace {
void CheckSelf(const ClassDescription* owner, const Object& self, const std::string& member) {
  // Plain classes have no `is` test, so members they own pass unchecked here.
  if (owner && owner->is && !owner->is(self))
    throw ValueError("'" + self.TypeName() + "' has no " + owner->name + "." + member);
}
}  // namespace

Value GetValue(const PropertyDescription& property, const Object& self) {
  CheckSelf(property.owner, self, property.name);
  // The accessors cast this pointer back to Object* before going down to the declaring class, so
  // it has to be the Object address and not that of a derived type.
  return GetValue(property, static_cast<const void*>(&self));
}

void SetValue(const PropertyDescription& property, Object& self, const Value& value) {
  CheckSelf(property.owner, self, property.name);
  SetValue(property, static_cast<void*>(&self), value);
}

Value Invoke(const MethodDescription& method, Object& self, const Value& arg) {
  CheckSelf(method.owner, self, method.name);
  return Invoke(method, static_cast<void*>(&self), arg);
}

NativeMessages::Methods NativeMessageMethods(const ClassDescription& description, Object* self) {
  NativeMessages::Methods methods;
  for (const ClassDescription* c = &description; c; c = c->base) {
    for (const MethodDescription& m : c->methods) {
      // Only the declaration FindMethod would return is used. If a derived class redeclares a name
      // with an int parameter, the base's text version is left out too.
      if (methods.count(m.name) || description.FindMethod(m.name) != &m) continue;
      void* target = m.is_static ? nullptr : static_cast<void*>(self);
      if (m.param.kind == ValueKind::OptionalText) {
        // The lambda refers to the description itself, which must outlive it. The null result
        // pointer discards anything the method returns.
        methods[m.name] = [&m, target](const std::optional<std::string>& text) { m.invoke(target, &text, nullptr); };
      } else if (m.param.kind == ValueKind::String) {
        methods[m.name] = [&m, target](const std::optional<std::string>& text) {
          // A String parameter cannot express "none", so a missing text becomes an empty string,
          // held in a local for the length of the call.
          std::string value = text.value_or(std::string());
          m.invoke(target, &value, nullptr);
        };
      }
    }
  }
  return methods;
}

}  // namespace engine
