#pragma once
// Reflection over engine objects: the public properties of the engine's classes, looked up by
// name at run time, read and written through boxed values.
//
// Types. Every type a property can be declared with has one Type record in the registry, so
// two types are equal when their records are the same object (compare the pointers):
//   - value types: "Rect" (Rect2D), "Color", "Vector4", "Vector3", "Vector2", "int" (int32_t),
//     "long" (int64_t), "float", "double", "string", "bool", and registered enumerations;
//   - classes: "Object", the engine's base object type, and the engine classes below it, each
//     with its base chain (Transform -> Component -> Object). IsSubclassOf is strict: a class
//     does not derive from itself.
// Properties are declared on a class and inherited by the classes below it; GetProperty finds
// one by its exact, case-sensitive name, the most derived declaration first. A class may also
// record public fields; a field is not a property and GetProperty does not find it.
//
// Boxed values (Value): nothing (std::monostate), or a Rect2D, Color, Vector4, Vector3, Vector2,
// int32_t, int64_t (also enumerations, by their number), float, double, string, bool or a
// reference to an engine object. Setting a property converts the value to its declared type:
//   - nothing gives the type's zero value (zero, empty text, false, an absent reference), as
//     the engine's reflection does for value types;
//   - a value of the declared type is taken as it is, an absent reference for any class;
//   - anything else, an object that is not of the declared class included, is a
//     ReflectionError naming both types; so is a property without a setter ("Property set
//     method not found.") and a target that is not of the property's class.
// A setter may also throw on its own; every error reaches the caller of SetValue.
//
// Runtime type: the class registered for an object's C++ class, or, for a class of its own
// that nobody registered (a game component), the deepest registered class it derives from.
//
// Registry::Instance() holds the engine-object classes of the class table
// (objects/class_description.h: EngineClasses() and what the system described), each
// described property with a type reflection has (not quaternions, lists or optional texts);
// it takes what was described since whenever it is asked for. Tests may add classes of their
// own to it or to a registry of their own. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/object.h"

namespace engine {
class ClassTable;
}

namespace engine::reflection {

class ReflectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Value = std::variant<std::monostate, Rect2D, Color, Vector4, Vector3, Vector2, int32_t, int64_t, float, double,
                           std::string, bool, Handle<Object>>;

// The type name of what a boxed value holds ("null" for nothing, the runtime class of an object).
std::string BoxedTypeName(const Value& value);

class Type;

class Property {
 public:
  const std::string& name() const { return name_; }
  const Type& propertyType() const { return *type_; }
  const Type& declaringType() const { return *declaring_; }
  bool canRead() const { return static_cast<bool>(get_); }
  bool canWrite() const { return static_cast<bool>(set_); }

  Value GetValue(const Object& target) const;
  void SetValue(Object& target, const Value& value) const;

 private:
  friend class Registry;
  template <class T>
  friend class ClassBuilder;
  std::string name_;
  const Type* type_ = nullptr;
  const Type* declaring_ = nullptr;
  std::function<Value(const Object&)> get_;
  std::function<void(Object&, const Value&)> set_;
};

struct Field {
  std::string name;
  const Type* type = nullptr;
};

class Type {
 public:
  const std::string& name() const { return name_; }
  // The direct base class; nullptr for value types and for "Object".
  const Type* base() const { return base_; }
  bool isClass() const { return is_class_; }
  bool isEnum() const { return is_enum_; }
  // True when this type derives from `other` through its base chain (never from itself).
  bool IsSubclassOf(const Type& other) const;
  // True when the object is of this class or of one derived from it.
  bool IsInstance(const Object& object) const { return is_instance_ && is_instance_(object); }

  // The public property of that exact name, declared here or inherited; nullptr when none.
  const Property* GetProperty(std::string_view name) const;
  // The public field of that exact name, declared here or inherited; nullptr when none.
  const Field* GetField(std::string_view name) const;
  // Number of classes above it (0 for "Object" and for value types).
  int depth() const;

 private:
  friend class Registry;
  template <class T>
  friend class ClassBuilder;
  std::string name_;
  const Type* base_ = nullptr;
  bool is_class_ = false;
  bool is_enum_ = false;
  std::function<bool(const Object&)> is_instance_;
  std::map<std::string, Property, std::less<>> properties_;
  std::map<std::string, Field, std::less<>> fields_;
};

namespace detail {
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};

[[noreturn]] void ThrowMismatch(const Value& value, const Type& type);

// Boxing and unboxing of one declared C++ type.
template <class V>
Value Box(const V& v) {
  if constexpr (IsHandle<V>::value)
    return Value(Handle<Object>(v.get()));
  else if constexpr (std::is_enum_v<V>)
    return Value(static_cast<int64_t>(static_cast<std::underlying_type_t<V>>(v)));
  else
    return Value(v);
}

template <class V>
V Unbox(const Value& value, const Type& type) {
  if (std::holds_alternative<std::monostate>(value)) return V{};
  if constexpr (IsHandle<V>::value) {
    using Target = typename IsHandle<V>::Target;
    if (const auto* h = std::get_if<Handle<Object>>(&value)) {
      Object* o = h->get();
      if (!o) return V{};
      if (auto* t = dynamic_cast<Target*>(o)) return V(t);
    }
  } else if constexpr (std::is_enum_v<V>) {
    if (const auto* n = std::get_if<int64_t>(&value))
      return static_cast<V>(static_cast<std::underlying_type_t<V>>(*n));
  } else {
    if (const auto* v = std::get_if<V>(&value)) return *v;
  }
  ThrowMismatch(value, type);
}
}  // namespace detail

class Registry;

// Declares the properties and fields of one class:
//   registry.Class<Camera, Component>("Camera")
//       .Property<float>("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
//       .Property<bool>("isVisible", &Renderer::isVisible);   // read-only
// V is the declared type (registered before); a getter returning T* declares Handle<T>.
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Registry& registry, Type& type) : registry_(registry), type_(type) {}

  template <class V, class G, class S = std::nullptr_t>
  ClassBuilder& Property(std::string name, G get, S set = nullptr);

  template <class V>
  ClassBuilder& Field(std::string name);

 private:
  Registry& registry_;
  Type& type_;
};

class Registry {
 public:
  // The value types and "Object" only.
  Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The process-wide registry with the class table's engine-object classes.
  static Registry& Instance();
  // Registers the table's engine-object classes (bases first) with their readable
  // properties; a class registered before takes its described properties again.
  void AddDescribed(const engine::ClassTable& table);

  // Registers (or declares again, properties cleared) the class T below Base. Base must be
  // registered, T must derive from it.
  template <class T, class Base>
  ClassBuilder<T> Class(std::string name) {
    static_assert(std::is_base_of_v<Base, T> && std::is_base_of_v<Object, T>);
    const Type* base = TypeOf<Base>();
    if (!base || !base->isClass()) throw std::logic_error("reflection: base of " + name + " is not registered");
    Type& type = Add(std::type_index(typeid(T)), std::move(name));
    type.base_ = base;
    type.is_class_ = true;
    type.is_instance_ = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
    return ClassBuilder<T>(*this, type);
  }
  // More properties and fields for a class registered before (its own are kept).
  template <class T>
  ClassBuilder<T> Extend() {
    auto it = by_cpp_.find(std::type_index(typeid(T)));
    if (it == by_cpp_.end() || !it->second->isClass()) throw std::logic_error("reflection: class not registered");
    return ClassBuilder<T>(*this, *it->second);
  }
  // Registers an enumeration as a value type.
  template <class E>
  const Type& Enum(std::string name) {
    static_assert(std::is_enum_v<E>);
    Type& type = Add(std::type_index(typeid(E)), std::move(name));
    type.is_enum_ = true;
    return type;
  }

  // The type declared for a C++ type (Handle<T> and T* name the class T); nullptr when none.
  template <class V>
  const Type* TypeOf() const {
    if constexpr (detail::IsHandle<V>::value)
      return Find(std::type_index(typeid(typename detail::IsHandle<V>::Target)));
    else if constexpr (std::is_pointer_v<V>)
      return Find(std::type_index(typeid(std::remove_cv_t<std::remove_pointer_t<V>>)));
    else
      return Find(std::type_index(typeid(V)));
  }
  const Type* Find(std::type_index type) const;
  const Type* Find(std::string_view name) const;
  // "Object", the engine's base object type.
  const Type& ObjectType() const { return *object_type_; }
  // The runtime type of an object (see the header comment).
  const Type& RuntimeType(const Object& object) const;

 private:
  Type& Add(std::type_index key, std::string name);
  template <class V>
  void AddValueType(std::string name) {
    Add(std::type_index(typeid(V)), std::move(name));
  }

  std::map<std::string, std::unique_ptr<Type>, std::less<>> by_name_;
  std::unordered_map<std::type_index, Type*> by_cpp_;
  std::vector<const Type*> in_order_;  // every type, in the order registered
  const Type* object_type_ = nullptr;
  static size_t MemberCount(const engine::ClassTable& table);
  size_t described_ = 0;          // classes of the table taken
  size_t described_members_ = 0;  // and their properties
};

template <class T>
template <class V, class G, class S>
ClassBuilder<T>& ClassBuilder<T>::Property(std::string name, G get, S set) {
  const Type* declared = registry_.template TypeOf<V>();
  if (!declared) throw std::logic_error("reflection: the type of " + type_.name() + "." + name + " is not registered");
  reflection::Property p;
  p.name_ = name;
  p.type_ = declared;
  p.declaring_ = &type_;
  if constexpr (!std::is_null_pointer_v<G>)
    p.get_ = [get](const Object& o) -> reflection::Value {
      return detail::Box<V>(V(std::invoke(get, static_cast<const T&>(o))));
    };
  if constexpr (!std::is_null_pointer_v<S>)
    p.set_ = [set, declared](Object& o, const reflection::Value& v) {
      std::invoke(set, static_cast<T&>(o), detail::Unbox<V>(v, *declared));
    };
  type_.properties_[std::move(name)] = std::move(p);
  return *this;
}

template <class T>
template <class V>
ClassBuilder<T>& ClassBuilder<T>::Field(std::string name) {
  const Type* declared = registry_.template TypeOf<V>();
  if (!declared) throw std::logic_error("reflection: the type of " + type_.name() + "." + name + " is not registered");
  type_.fields_[name] = reflection::Field{name, declared};
  return *this;
}

}  // namespace engine::reflection
