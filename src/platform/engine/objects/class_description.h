#pragma once
// Class descriptions: one table that says, per class, everything the rest of the system may
// reach of it by name. Scene files (scene_reader.h), reflection (reflection.h) and the Lua
// binding (platform/lua/described.h) read the same description; nothing of a class's face
// is written anywhere else.
//
// Describing a class. Beside the class, in its own room, a function adds its description to
// the table, after the description of its base class:
//
//   void DescribeCameras(ClassTable& table) {
//     table.Describe<Camera, Component>("Camera")
//         .Property<&Camera::orthographicSize, &Camera::set_orthographicSize>("orthographicSize", kSaved)
//         .Property<&Camera::pixelWidth>("pixelWidth")                 // read-only
//         .StaticProperty<&Camera::main>("main")
//         .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint");
//   }
//
// - Describe<T, Base>(name): T derives from Base, which is described already (engine classes
//   without a Base name Object, the table's first class). A class that derives from
//   engine::Object is an engine class: scripts see it in the module "engine" unless
//   ScriptModule names another, scene files may add it when it is a non-abstract,
//   default-constructible component. Any other class (an event record such as
//   PointerEventData) is a plain class that scripts receive by shared_ptr. Describing a class
//   again (or Extend<T>()) adds to its description.
// - Property<G, S>(name, flags): G reads, S (optional) writes. G: a data member (&T::x), a
//   const member function, or a free function R(const T&) / R(T*). S: a data member, a member
//   function void(V), or a free function void(T&, V) / void(T*, V). `name` is the name
//   scripts, scene files and reflection use. Flags: kSaved (stored with the scene: scene
//   files may set it), kNoScript (not seen by scripts), kScriptReadOnly (scripts may read,
//   not write it), kPositive / kFinite (a scene file's number must be above 0 / finite),
//   kRequired (a reference that a scene loaded by name must set: SceneManager refuses a
//   scene that leaves it unset).
//   Properties are inherited: a derived class has every property of its bases and may
//   declare one of the same name again (the nearest wins).
// - SceneReads(reader) after a Property: the scene file gives the value in a form of its own
//   (a font by its name); the reader turns the JSON into the property's value.
// - SceneField(name, reader): a field only scene files have (a picture file, a list of
//   events), written by its own reader; no getter, nothing for scripts or reflection.
// - StaticProperty<G, S>(name): G a pointer to a static variable or R(); S void(V).
// - Method<F>(name) / StaticMethod<F>(name): methods callable by name with no or one
//   argument. F: a member function, or a free function taking the object (T& or T*) first.
//   Scripts call them; scene event bindings and animation events find them (named_call.h);
//   named native messages reach those that take one text (NativeMessageMethods below).
// - ScriptModule(name): the Lua module of the class (default "engine").
// - Enum<E>(name).Value("Dynamic", E::Dynamic)...: an enumeration, described before the
//   properties that use it. Scene files give an enumeration's value by its name or number;
//   scripts see it as a table of numbers in its module ("engine" unless ScriptModule).
//
// Who reads the table: ComponentRegistry::Register / RegisterDescribed (scene_reader.h) make
// scene component types of the described component classes, their fields the saved
// properties (with setters) and scene fields of the class and its bases, their methods for
// event bindings those without arguments; ComponentTypeBuilder::Inherit gives a class
// registered field by field the saved fields of a described base. reflection::Registry
// (reflection.h) and luart::BindDescribedClasses (platform/lua/described.h) read the rest.
//
// Values. Every property and method value is of one kind (ValueKind) with a C++ storage
// type: Bool bool, Int int32_t (every signed integer type of up to 32 bits), Long int64_t
// (every other integer type), Float float, Double double, String std::string (also
// std::string_view and const char* results), OptionalText std::optional<std::string> (a
// text or none: Java's null in native messages, nil for scripts, null in scene files),
// Vector2/3/4, Quaternion, Color, Rect Rect2D, Enum int64_t (the enumerator's number),
// Object Object* (a pointer or Handle to an engine class; the ValueType names that class),
// Strings std::vector<std::string>, Objects std::vector<Handle<Object>> (a vector of
// pointers or Handles). Reading through the table converts the declared C++ type to its
// storage type; writing converts back (an enumeration from its number, an object pointer
// that the caller has checked to be of the named class). Value is the boxed form of any
// storage (std::monostate for none); GetValue, SetValue and Invoke convert (a Value of
// another kind is a ValueError naming both).
//
// Self. Accessors take `void* self`: for an engine class the object as engine::Object*, for a
// plain class a pointer to the declaring class itself (a derived object's pointer is
// converted along ClassDescription::to_base).
//
// The process-wide table (ClassTable::Instance()) starts with Object; EngineClasses()
// (engine_classes.h) adds every engine class once; the system's folders add theirs. Fill it
// on the main thread before scripts or scenes read it; reading is safe from any thread.
//
// Changed since the first version: the kind OptionalText (Value holds std::optional<std::string>
// after std::string), the flag kScriptReadOnly, NativeMessageMethods, Inherit, the enumerations'
// script_module (bound for scripts).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/base/math.h"
#include "platform/engine/base/native_message.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"

namespace engine {

class Transform;
class SceneContext;
class ClassTable;
class ClassDescription;

enum class ValueKind : uint8_t {
  None,  // no value: a method without argument or result
  Bool,
  Int,
  Long,
  Float,
  Double,
  String,
  OptionalText,  // a text or none (a Java null)
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Rect,
  Enum,
  Object,
  Strings,
  Objects,
};

// "bool", "int", "Vector3", "object", ... for messages.
const char* KindName(ValueKind kind);

class EnumDescription {
 public:
  std::string name;
  const std::type_info* type = nullptr;
  std::string script_module = "engine";  // the Lua module scripts find it in
  std::vector<std::pair<std::string, int64_t>> values;  // in declared order

  // The name of a value; nullptr when it has none.
  const std::string* NameOf(int64_t value) const;
  // The value of a name; false when there is none.
  bool ValueOf(std::string_view name, int64_t* out) const;
};

struct ValueType {
  ValueKind kind = ValueKind::None;
  // Enum: the enumeration; Object, Objects: the class referred to.
  const std::type_info* cpp = nullptr;
  const void* key = nullptr;                   // Object, Objects: ClassKey of that class
  bool (*is)(const Object&) = nullptr;         // Object, Objects: an instance of that class
  const EnumDescription* enumeration = nullptr;  // Enum
  // The class's name for messages ("Transform"; the C++ name when it is not described).
  std::string TypeName() const;
};

// The storage type of each kind.
template <ValueKind K>
struct KindStorage;
#define GH_KIND_STORAGE(K, T)       \
  template <>                       \
  struct KindStorage<ValueKind::K> { \
    using type = T;                 \
  };
GH_KIND_STORAGE(Bool, bool)
GH_KIND_STORAGE(Int, int32_t)
GH_KIND_STORAGE(Long, int64_t)
GH_KIND_STORAGE(Float, float)
GH_KIND_STORAGE(Double, double)
GH_KIND_STORAGE(String, std::string)
GH_KIND_STORAGE(OptionalText, std::optional<std::string>)
GH_KIND_STORAGE(Vector2, Vector2)
GH_KIND_STORAGE(Vector3, Vector3)
GH_KIND_STORAGE(Vector4, Vector4)
GH_KIND_STORAGE(Quaternion, Quaternion)
GH_KIND_STORAGE(Color, Color)
GH_KIND_STORAGE(Rect, Rect2D)
GH_KIND_STORAGE(Enum, int64_t)
GH_KIND_STORAGE(Object, Object*)
GH_KIND_STORAGE(Strings, std::vector<std::string>)
GH_KIND_STORAGE(Objects, std::vector<Handle<Object>>)
#undef GH_KIND_STORAGE
template <ValueKind K>
using StorageOf = typename KindStorage<K>::type;

// Calls f(std::integral_constant<ValueKind, K>{}) for the kind (not None).
template <class F>
decltype(auto) VisitKind(ValueKind kind, F&& f) {
  using K = ValueKind;
  switch (kind) {
    case K::Bool: return f(std::integral_constant<K, K::Bool>{});
    case K::Int: return f(std::integral_constant<K, K::Int>{});
    case K::Long: return f(std::integral_constant<K, K::Long>{});
    case K::Float: return f(std::integral_constant<K, K::Float>{});
    case K::Double: return f(std::integral_constant<K, K::Double>{});
    case K::String: return f(std::integral_constant<K, K::String>{});
    case K::OptionalText: return f(std::integral_constant<K, K::OptionalText>{});
    case K::Vector2: return f(std::integral_constant<K, K::Vector2>{});
    case K::Vector3: return f(std::integral_constant<K, K::Vector3>{});
    case K::Vector4: return f(std::integral_constant<K, K::Vector4>{});
    case K::Quaternion: return f(std::integral_constant<K, K::Quaternion>{});
    case K::Color: return f(std::integral_constant<K, K::Color>{});
    case K::Rect: return f(std::integral_constant<K, K::Rect>{});
    case K::Enum: return f(std::integral_constant<K, K::Enum>{});
    case K::Object: return f(std::integral_constant<K, K::Object>{});
    case K::Strings: return f(std::integral_constant<K, K::Strings>{});
    case K::Objects: return f(std::integral_constant<K, K::Objects>{});
    case K::None: break;
  }
  throw std::logic_error("VisitKind: no value kind");
}

// A boxed value of any kind. An Object is held by a Handle; an Enum as its int64_t.
using Value = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string,
                           std::optional<std::string>, Vector2, Vector3, Vector4, Quaternion, Color, Rect2D,
                           Handle<Object>, std::vector<std::string>, std::vector<Handle<Object>>>;

// A value that does not fit where it goes (a kind mismatch, an object of another class).
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Property flags.
enum PropertyFlags : uint32_t {
  kNoFlags = 0,
  kSaved = 1u << 0,     // stored with the scene: scene files may set it
  kNoScript = 1u << 1,  // scripts do not see it
  kPositive = 1u << 2,  // a scene file's number must be above 0 (and finite)
  kFinite = 1u << 3,    // a scene file's number must be finite
  kScriptReadOnly = 1u << 4,  // scripts read it but may not write it
  kRequired = 1u << 5,        // a reference a scene loaded by name must set (scene_manager.h)
};
constexpr PropertyFlags operator|(PropertyFlags a, PropertyFlags b) {
  return static_cast<PropertyFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Reads a scene file's value into the property's storage (FieldError on a bad value).
using SceneValueReader = void (*)(const nlohmann::json& value, SceneContext& context, void* storage);
// A scene-only field's reader, on the component.
using SceneFieldReader = std::function<void(void* self, const nlohmann::json& value, SceneContext& context)>;

struct PropertyDescription {
  std::string name;
  ValueType type;
  // Reads into / writes from the kind's storage (see the header comment for `self`); null
  // when the property cannot be read / written. Static properties ignore self.
  void (*get)(const void* self, void* out) = nullptr;
  void (*set)(void* self, const void* in) = nullptr;
  PropertyFlags flags = kNoFlags;
  bool is_static = false;
  SceneValueReader scene_reader = nullptr;  // the scene file's own form, when not the kind's
  const ClassDescription* owner = nullptr;

  bool saved() const { return (flags & kSaved) != 0; }
  bool scripted() const { return (flags & kNoScript) == 0; }
};

struct MethodDescription {
  std::string name;
  ValueType param;   // kind None: no argument
  ValueType result;  // kind None: nothing returned
  // arg points at the param's storage (null without), result at the result's storage (null
  // without). Static methods ignore self.
  void (*invoke)(void* self, const void* arg, void* result) = nullptr;
  bool is_static = false;
  const ClassDescription* owner = nullptr;
};

struct SceneFieldDescription {
  std::string name;
  SceneFieldReader read;
  const ClassDescription* owner = nullptr;
};

class ClassDescription {
 public:
  std::string name;
  const ClassDescription* base = nullptr;
  const std::type_info* type = nullptr;
  const void* key = nullptr;  // ClassKey<T>()
  bool engine_object = false;
  std::string script_module;  // the Lua module scripts find it in ("engine" unless set)
  // Engine classes: whether an object is of this class (or derived).
  bool (*is)(const Object&) = nullptr;
  // Plain classes with a base: this class's pointer as its base's.
  void* (*to_base)(void*) = nullptr;
  // Scene components: adds one to the object; null for any other class.
  Component* (*add)(GameObject&) = nullptr;

  // Declared here (not inherited), in declared order; addresses stay valid.
  std::deque<PropertyDescription> properties;
  std::deque<MethodDescription> methods;
  std::deque<SceneFieldDescription> scene_fields;

  // The property, method or scene field of that exact name, declared here or inherited (the
  // nearest declaration); nullptr when none.
  const PropertyDescription* FindProperty(std::string_view name) const;
  const MethodDescription* FindMethod(std::string_view name) const;
  const SceneFieldDescription* FindSceneField(std::string_view name) const;
  // True when this class is `other` or derives from it.
  bool DerivesFrom(const ClassDescription& other) const;
  // Every property of this class and its bases that scene files may set (saved), nearest
  // declarations only, the base's first.
  std::vector<const PropertyDescription*> SavedProperties() const;
};

namespace describe_detail {

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};

// The engine class a value refers to (T* or Handle<T>), or void.
template <class V>
struct RefTarget {
  using type = void;
};
template <class T>
struct RefTarget<T*> {
  using type = std::conditional_t<std::is_base_of_v<Object, std::remove_cv_t<T>>, std::remove_cv_t<T>, void>;
};
template <class T>
struct RefTarget<Handle<T>> {
  using type = T;
};
template <class V>
using RefTargetOf = typename RefTarget<std::remove_cvref_t<V>>::type;

template <class V>
struct ListTarget {
  using type = void;
};
template <class E, class A>
struct ListTarget<std::vector<E, A>> {
  using type = RefTargetOf<E>;
};

template <class T>
bool IsA(const Object& o) {
  if constexpr (std::is_same_v<T, Object>) return true;
  else return dynamic_cast<const T*>(&o) != nullptr;
}

const EnumDescription* FindEnum(const ClassTable& table, const std::type_info& type);

// The kind of a C++ value type.
template <class V>
constexpr ValueKind KindOf() {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_void_v<D>) return ValueKind::None;
  else if constexpr (std::is_same_v<D, bool>) return ValueKind::Bool;
  else if constexpr (std::is_enum_v<D>) return ValueKind::Enum;
  else if constexpr (std::is_integral_v<D>)
    return std::is_signed_v<D> && sizeof(D) <= 4 ? ValueKind::Int : ValueKind::Long;
  else if constexpr (std::is_same_v<D, float>) return ValueKind::Float;
  else if constexpr (std::is_same_v<D, double>) return ValueKind::Double;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                     std::is_same_v<D, const char*>)
    return ValueKind::String;
  else if constexpr (std::is_same_v<D, std::optional<std::string>>) return ValueKind::OptionalText;
  else if constexpr (std::is_same_v<D, Vector2>) return ValueKind::Vector2;
  else if constexpr (std::is_same_v<D, Vector3>) return ValueKind::Vector3;
  else if constexpr (std::is_same_v<D, Vector4>) return ValueKind::Vector4;
  else if constexpr (std::is_same_v<D, Quaternion>) return ValueKind::Quaternion;
  else if constexpr (std::is_same_v<D, Color>) return ValueKind::Color;
  else if constexpr (std::is_same_v<D, Rect2D>) return ValueKind::Rect;
  else if constexpr (!std::is_void_v<RefTargetOf<D>>) return ValueKind::Object;
  else if constexpr (std::is_same_v<D, std::vector<std::string>>) return ValueKind::Strings;
  else if constexpr (!std::is_void_v<typename ListTarget<D>::type>) return ValueKind::Objects;
  else static_assert(sizeof(D) == 0, "no value kind for this type");
}

template <class V>
ValueType TypeOf(const ClassTable& table) {
  using D = std::remove_cvref_t<V>;
  ValueType t;
  t.kind = KindOf<D>();
  if constexpr (std::is_enum_v<D>) {
    t.cpp = &typeid(D);
    t.enumeration = FindEnum(table, typeid(D));
    if (!t.enumeration) throw std::logic_error(std::string("describe: enumeration not described: ") + typeid(D).name());
  } else if constexpr (!std::is_void_v<RefTargetOf<D>> || !std::is_void_v<typename ListTarget<D>::type>) {
    using Target = std::conditional_t<std::is_void_v<RefTargetOf<D>>, typename ListTarget<D>::type, RefTargetOf<D>>;
    t.cpp = &typeid(Target);
    t.key = ClassKey<Target>();
    t.is = &IsA<Target>;
  }
  return t;
}

// The storage of a value.
template <class V>
auto ToStorage(V&& v) {
  using D = std::remove_cvref_t<V>;
  constexpr ValueKind K = KindOf<D>();
  using S = StorageOf<K>;
  if constexpr (std::is_enum_v<D>) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (K == ValueKind::Object) {
    if constexpr (IsHandle<D>::value) return static_cast<Object*>(v.get());
    else return static_cast<Object*>(const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(v));
  } else if constexpr (K == ValueKind::Objects) {
    S out;
    out.reserve(v.size());
    for (const auto& e : v) out.emplace_back(ToStorage(e));
    return out;
  } else if constexpr (K == ValueKind::String && std::is_same_v<D, const char*>) {
    return v ? std::string(v) : std::string();
  } else {
    return S(std::forward<V>(v));
  }
}

// A parameter of type P from the storage of its kind (objects already checked).
template <class P>
decltype(auto) FromStorage(const StorageOf<KindOf<P>()>& s) {
  using D = std::remove_cvref_t<P>;
  constexpr ValueKind K = KindOf<D>();
  if constexpr (std::is_enum_v<D>) {
    return static_cast<D>(static_cast<std::underlying_type_t<D>>(s));
  } else if constexpr (K == ValueKind::Object) {
    using Target = RefTargetOf<D>;
    auto* t = static_cast<Target*>(s);
    if constexpr (IsHandle<D>::value) return D(t);
    else return t;
  } else if constexpr (K == ValueKind::Objects) {
    using Target = typename ListTarget<D>::type;
    D out;
    out.reserve(s.size());
    for (const auto& e : s) out.emplace_back(static_cast<Target*>(e.get()));
    return out;
  } else if constexpr (std::is_same_v<D, std::string_view>) {
    return std::string_view(s);
  } else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>) {
    return static_cast<D>(s);
  } else {
    return static_cast<const StorageOf<K>&>(s);
  }
}

template <class F>
struct Fn;
template <class R, class... A>
struct Fn<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = void;
};
template <class R, class... A>
struct Fn<R (*)(A...) noexcept> : Fn<R (*)(A...)> {};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = C;
};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) const> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) noexcept> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) const noexcept> : Fn<R (C::*)(A...)> {};

template <class M>
struct Member;
template <class V, class C>
struct Member<V C::*> {
  using Value = V;
};

template <class T>
T& Self(void* self) {
  if constexpr (std::is_base_of_v<Object, T>) return static_cast<T&>(*static_cast<Object*>(self));
  else return *static_cast<T*>(self);
}
template <class T>
const T& Self(const void* self) {
  return Self<T>(const_cast<void*>(self));
}

// Calls F on the object (member pointers, or free functions taking T& or T* first).
template <auto F, class T, class... A>
decltype(auto) CallOn(T& self, A&&... a) {
  using FT = decltype(F);
  if constexpr (std::is_member_pointer_v<FT>) return std::invoke(F, self, std::forward<A>(a)...);
  else if constexpr (std::is_invocable_v<FT, T&, A...>) return F(self, std::forward<A>(a)...);
  else return F(&self, std::forward<A>(a)...);
}

// The parameter types of F after the object (member functions: all of them).
template <class Args, size_t... I>
std::tuple<std::tuple_element_t<I + 1, Args>...> DropFirst(std::index_sequence<I...>);
template <auto F>
struct ParamsAfterSelf {
  using Tr = Fn<decltype(F)>;
  static auto Tag() {
    if constexpr (!std::is_void_v<typename Tr::Class>)
      return std::type_identity<typename Tr::Args>{};
    else
      return std::type_identity<decltype(DropFirst<typename Tr::Args>(
          std::make_index_sequence<std::tuple_size_v<typename Tr::Args> - 1>{}))>{};
  }
  using type = typename decltype(Tag())::type;
};

template <class T, auto G>
struct Getter {
  using GT = decltype(G);
  static auto Read(const T& self) {
    if constexpr (std::is_member_object_pointer_v<GT>) return ToStorage(self.*G);
    else return ToStorage(CallOn<G>(const_cast<T&>(self)));
  }
  using Stored = decltype(Read(std::declval<const T&>()));
  static ValueType Type(const ClassTable& table) {
    if constexpr (std::is_member_object_pointer_v<GT>) return TypeOf<typename Member<GT>::Value>(table);
    else return TypeOf<typename Fn<GT>::Ret>(table);
  }
  static void Thunk(const void* self, void* out) { *static_cast<Stored*>(out) = Read(Self<T>(self)); }
};

template <class T, auto S>
struct Setter {
  using ST = decltype(S);
  static auto ParamTag() {
    if constexpr (std::is_member_object_pointer_v<ST>) return std::type_identity<typename Member<ST>::Value>{};
    else return std::type_identity<std::tuple_element_t<0, typename ParamsAfterSelf<S>::type>>{};
  }
  using Param = typename decltype(ParamTag())::type;
  static void Thunk(void* self, const void* in) {
    T& t = Self<T>(self);
    const auto& s = *static_cast<const StorageOf<KindOf<Param>()>*>(in);
    if constexpr (std::is_member_object_pointer_v<ST>) t.*S = FromStorage<Param>(s);
    else CallOn<S>(t, FromStorage<Param>(s));
  }
};

template <auto G>
struct StaticGetter {
  using GT = decltype(G);
  static auto Read() {
    if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>) return ToStorage(*G);
    else return ToStorage(G());
  }
  static ValueType Type(const ClassTable& table) {
    if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>)
      return TypeOf<std::remove_pointer_t<GT>>(table);
    else return TypeOf<typename Fn<GT>::Ret>(table);
  }
  static void Thunk(const void*, void* out) { *static_cast<decltype(Read())*>(out) = Read(); }
};

template <auto S>
struct StaticSetter {
  using ST = decltype(S);
  static auto ParamTag() {
    if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>)
      return std::type_identity<std::remove_pointer_t<ST>>{};
    else return std::type_identity<std::tuple_element_t<0, typename Fn<ST>::Args>>{};
  }
  using Param = typename decltype(ParamTag())::type;
  static void Thunk(void*, const void* in) {
    const auto& s = *static_cast<const StorageOf<KindOf<Param>()>*>(in);
    if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>) *S = FromStorage<Param>(s);
    else S(FromStorage<Param>(s));
  }
};

// A method with no or one argument; kStatic: every parameter is an argument.
template <class T, auto F, bool kStatic>
struct Invoker {
  using Tr = Fn<decltype(F)>;
  static auto ParamsTag() {
    if constexpr (kStatic) return std::type_identity<typename Tr::Args>{};
    else return std::type_identity<typename ParamsAfterSelf<F>::type>{};
  }
  using Params = typename decltype(ParamsTag())::type;
  static constexpr size_t kArity = std::tuple_size_v<Params>;
  static_assert(kArity <= 1, "described methods take no or one argument");
  using Ret = typename Tr::Ret;
  static auto ParamTag() {
    if constexpr (kArity == 1) return std::type_identity<std::tuple_element_t<0, Params>>{};
    else return std::type_identity<void>{};
  }
  using Param = typename decltype(ParamTag())::type;

  static decltype(auto) Call(void* self, const void* arg) {
    if constexpr (kStatic) {
      if constexpr (kArity == 0) return F();
      else return F(FromStorage<Param>(*static_cast<const StorageOf<KindOf<Param>()>*>(arg)));
    } else {
      T& t = Self<T>(self);
      if constexpr (kArity == 0) return CallOn<F>(t);
      else return CallOn<F>(t, FromStorage<Param>(*static_cast<const StorageOf<KindOf<Param>()>*>(arg)));
    }
  }
  static void Thunk(void* self, const void* arg, void* result) {
    if constexpr (std::is_void_v<Ret>) {
      Call(self, arg);
    } else {
      auto r = ToStorage(Call(self, arg));
      if (result) *static_cast<decltype(r)*>(result) = std::move(r);
    }
  }
};

}  // namespace describe_detail

// Adds to one class's description (ClassTable::Describe).
template <class T>
class ClassDescriber {
 public:
  ClassDescriber(ClassTable& table, ClassDescription& description) : table_(table), d_(description) {}

  template <auto G, auto S = nullptr>
  ClassDescriber& Property(std::string name, PropertyFlags flags = kNoFlags) {
    using Get = describe_detail::Getter<T, G>;
    PropertyDescription& p = Add(std::move(name), Get::Type(table_), flags);
    p.get = &Get::Thunk;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) {
      using Set = describe_detail::Setter<T, S>;
      static_assert(describe_detail::KindOf<typename Set::Param>() == describe_detail::KindOf<typename Get::Stored>() ||
                        describe_detail::KindOf<typename Get::Stored>() == ValueKind::Long,
                    "a property's getter and setter must have one value kind");
      p.set = &Set::Thunk;
    }
    return *this;
  }
  // A property scripts and scene files may write but nobody reads (S only).
  template <auto S>
  ClassDescriber& WriteOnlyProperty(std::string name, PropertyFlags flags = kNoFlags) {
    using Set = describe_detail::Setter<T, S>;
    PropertyDescription& p = Add(std::move(name), describe_detail::TypeOf<typename Set::Param>(table_), flags);
    p.set = &Set::Thunk;
    return *this;
  }
  template <auto G, auto S = nullptr>
  ClassDescriber& StaticProperty(std::string name) {
    using Get = describe_detail::StaticGetter<G>;
    PropertyDescription& p = Add(std::move(name), Get::Type(table_), kNoFlags);
    p.is_static = true;
    p.get = &Get::Thunk;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) p.set = &describe_detail::StaticSetter<S>::Thunk;
    return *this;
  }
  // The scene file's own form of the property declared last.
  ClassDescriber& SceneReads(SceneValueReader reader) {
    if (d_.properties.empty()) throw std::logic_error("describe: SceneReads before any property of " + d_.name);
    d_.properties.back().scene_reader = reader;
    return *this;
  }
  ClassDescriber& SceneField(std::string name, std::function<void(T&, const nlohmann::json&, SceneContext&)> read) {
    SceneFieldDescription f;
    f.name = std::move(name);
    f.read = [read = std::move(read)](void* self, const nlohmann::json& v, SceneContext& c) {
      read(describe_detail::Self<T>(self), v, c);
    };
    f.owner = &d_;
    d_.scene_fields.push_back(std::move(f));
    return *this;
  }
  template <auto F>
  ClassDescriber& Method(std::string name) {
    return AddMethod<describe_detail::Invoker<T, F, false>>(std::move(name), false);
  }
  template <auto F>
  ClassDescriber& StaticMethod(std::string name) {
    return AddMethod<describe_detail::Invoker<T, F, true>>(std::move(name), true);
  }
  ClassDescriber& ScriptModule(std::string module) {
    d_.script_module = std::move(module);
    return *this;
  }

  const ClassDescription& description() const { return d_; }

 private:
  PropertyDescription& Add(std::string name, ValueType type, PropertyFlags flags) {
    PropertyDescription p;
    p.name = std::move(name);
    p.type = std::move(type);
    p.flags = flags;
    p.owner = &d_;
    d_.properties.push_back(std::move(p));
    return d_.properties.back();
  }
  template <class I>
  ClassDescriber& AddMethod(std::string name, bool is_static) {
    MethodDescription m;
    m.name = std::move(name);
    if constexpr (!std::is_void_v<typename I::Param>) m.param = describe_detail::TypeOf<typename I::Param>(table_);
    if constexpr (!std::is_void_v<typename I::Ret>) m.result = describe_detail::TypeOf<typename I::Ret>(table_);
    m.invoke = &I::Thunk;
    m.is_static = is_static;
    m.owner = &d_;
    d_.methods.push_back(std::move(m));
    return *this;
  }

  ClassTable& table_;
  ClassDescription& d_;
};

template <class E>
class EnumDescriber {
 public:
  explicit EnumDescriber(EnumDescription& d) : d_(d) {}
  EnumDescriber& ScriptModule(std::string module) {
    d_.script_module = std::move(module);
    return *this;
  }
  EnumDescriber& Value(std::string name, E value) {
    d_.values.emplace_back(std::move(name), static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(value)));
    return *this;
  }

 private:
  EnumDescription& d_;
};

class ClassTable {
 public:
  // Object only (property "name", method "GetInstanceID").
  ClassTable();
  ClassTable(const ClassTable&) = delete;
  ClassTable& operator=(const ClassTable&) = delete;

  // The process-wide table.
  static ClassTable& Instance();

  template <class T, class Base = void>
  ClassDescriber<T> Describe(std::string name);
  // More members for a class described before.
  template <class T>
  ClassDescriber<T> Extend() {
    ClassDescription* d = FindMutable(typeid(T));
    if (!d) throw std::logic_error(std::string("describe: class not described: ") + typeid(T).name());
    return ClassDescriber<T>(*this, *d);
  }
  template <class E>
  EnumDescriber<E> Enum(std::string name) {
    static_assert(std::is_enum_v<E>);
    return EnumDescriber<E>(AddEnum(typeid(E), std::move(name)));
  }

  const ClassDescription* Find(std::string_view name) const;
  const ClassDescription* Find(const std::type_info& type) const;
  template <class T>
  const ClassDescription* Find() const {
    return Find(typeid(T));
  }
  const EnumDescription* FindEnum(const std::type_info& type) const;
  const EnumDescription* FindEnum(std::string_view name) const;
  // The described class of an engine object: its own class's, else its nearest described
  // base's (Object at least).
  const ClassDescription& DescriptionOf(const Object& object) const;

  // Every class, bases before the classes derived from them (the order described).
  const std::deque<ClassDescription>& classes() const { return classes_; }
  const std::deque<EnumDescription>& enums() const { return enums_; }
  // Grows with every class described (readers that cache the table compare it).
  size_t size() const { return classes_.size(); }

 private:
  ClassDescription& AddClass(const std::type_info& type, std::string name, const std::type_info* base);
  ClassDescription* FindMutable(const std::type_info& type);
  EnumDescription& AddEnum(const std::type_info& type, std::string name);

  std::deque<ClassDescription> classes_;
  std::deque<EnumDescription> enums_;
  std::map<std::string, ClassDescription*, std::less<>> by_name_;
  std::map<std::type_index, ClassDescription*> by_type_;
};

// ---- reading and writing through a description ----

// The property's value (ValueError when it cannot be read). For an engine class `self` is the
// object (it must be of the property's class: the caller checks).
Value GetValue(const PropertyDescription& property, const void* self);
// Sets it: nothing (std::monostate) gives the kind's zero value; an object must be of the
// property's class (or absent); anything else is a ValueError. The setter's own exceptions
// pass.
void SetValue(const PropertyDescription& property, void* self, const Value& value);
// Calls the method with its argument (std::monostate for none or the argument's zero value).
Value Invoke(const MethodDescription& method, void* self, const Value& arg = {});
// The kind of a boxed value (None for std::monostate); an Enum is a Long here.
ValueKind KindOfValue(const Value& value);
// Converts a Value to the storage of the type's kind at `out` (ValueError when it does not fit).
void ToStorage(const ValueType& type, const Value& value, void* out);
Value FromStorage(const ValueType& type, const void* storage);

// Engine objects: GetValue / SetValue / Invoke on an object, checked to be of the member's class.
Value GetValue(const PropertyDescription& property, const Object& self);
void SetValue(const PropertyDescription& property, Object& self, const Value& value);
Value Invoke(const MethodDescription& method, Object& self, const Value& arg = {});

// The methods of a described class that named native messages (base/native_message.h) may
// call: every method of the class and its bases (the nearest of a name) that takes one text,
// an OptionalText (a Java null arrives as none) or a String (a null arrives as ""). `self`
// is the object instance methods run on; it must outlive the registration made with them.
NativeMessages::Methods NativeMessageMethods(const ClassDescription& description, Object* self);

// ---- template definitions ----

namespace describe_detail {
template <class T>
Component* AddComponentTo(GameObject& object) {
  return object.AddComponent<T>();
}
}  // namespace describe_detail

template <class T, class Base>
ClassDescriber<T> ClassTable::Describe(std::string name) {
  constexpr bool kEngine = std::is_base_of_v<Object, T>;
  using B = std::conditional_t<std::is_void_v<Base> && kEngine && !std::is_same_v<T, Object>, Object, Base>;
  const std::type_info* base_type = nullptr;
  if constexpr (!std::is_void_v<B>) {
    static_assert(std::is_base_of_v<B, T>, "Base must be a base class of T");
    static_assert(std::is_base_of_v<Object, B> == kEngine, "engine classes derive from engine classes only");
    base_type = &typeid(B);
  }
  ClassDescription& d = AddClass(typeid(T), std::move(name), base_type);
  d.key = ClassKey<T>();
  d.engine_object = kEngine;
  if (d.script_module.empty()) d.script_module = "engine";
  if constexpr (kEngine) {
    d.is = &describe_detail::IsA<T>;
    if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>)
      d.add = &describe_detail::AddComponentTo<T>;
  } else if constexpr (!std::is_void_v<B>) {
    d.to_base = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
  }
  return ClassDescriber<T>(*this, d);
}

}  // namespace engine

