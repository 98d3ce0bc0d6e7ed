#pragma once
// Class registration: modules, classes, methods, properties, constructors and enumerations.
//
//   luart::Module app(state, "AppFramework");          // global table AppFramework
//   app.Class<AppConst>("AppConst")
//      .StaticProperty<&AppConst::DebugMode, &AppConst::DebugMode>("DebugMode")  // read-write
//      .StaticProperty<&AppConst::FrameworkRoot>("FrameworkRoot");               // read-only
//   luart::Module(state, "engine").Class<engine::Transform, engine::Component>("Transform")
//      .Property<&Transform::position, &Transform::set_position>("position")
//      .Method<&Transform::Find>("Find")
//      .Method<&Overload1, &Overload2>("Rotate");                // overloads, declared order
//
// Lua layout. A module is a global table (nested names "A.B" nest tables; "" is the globals
// table). A class is a table in its module holding its static methods and enumeration-like
// constants; its metatable resolves static properties, then instance methods (so
// `Class.Method(obj, ...)` works), then the base class. Instances are userdata whose
// metatable resolves instance properties and methods along the base chain. Indexing a
// destroyed engine object raises "attempt to index <key> on a nil value"; reading an unknown
// key of a live object gives nil; assigning to an unknown member raises "field or property
// <key> does not exist in <class>"; assigning a read-only property raises "property
// <class>.<key> is read-only"; a value of the wrong type raises "invalid value for property
// <key>: <type> expected, got <type>".
//
// Engine classes (derived from engine::Object) without an explicit base get engine.Object,
// the root class the runtime registers itself (property `name`, method `GetInstanceID`).
// Objects: `==` compares identity (two destroyed objects compare equal), tostring gives
// "<name> (<TypeName>)" ("null" once destroyed), and the global IsNull(v) is true for nil and
// destroyed objects. Other classes are held by std::shared_ptr; their tostring is the class's
// qualified name. A class registered twice (same C++ type) gets the members of both calls.
//
// Getters: a data member (&T::x), a const member function (&T::x), or a free function
// R(T*) / R(const T&). Setters: a data member, a member function void(V), or a free function
// void(T*, V). Static properties: a pointer to a static variable, or R() / void(V) functions.
// Raw members take a lua_CFunction (wrapped in the error boundary); their upvalue 1 is the
// qualified name, so ThrowInvalidArguments(L) gives the standard text.
#include <lua.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/lua/bind.h"
#include "platform/lua/object_box.h"
#include "platform/lua/state.h"

namespace luart {

// The module of engine classes and value types ("engine.Vector3", "engine.Object").
inline constexpr const char kEngineModule[] = "engine";

namespace detail {
ClassInfo& DeclareClass(LuaState& state, const void* key, const std::type_info& type, BoxKind kind,
                        const void* base_key, const std::type_info* base_type, void* (*to_base)(void*),
                        const std::string& module, const std::string& name);
// Pushes the module table (created when missing).
void PushModule(lua_State* L, const std::string& module);
// `data`: the function's upvalue 2 (light userdata), when given.
void AddFunction(lua_State* L, ClassInfo& info, const char* name, lua_CFunction fn, bool is_static,
                 const void* data = nullptr);
// `property`: a described property (described.h); a static one's accessors find their
// MemberInfo as light userdata above the stack described in bind.h.
void AddProperty(lua_State* L, ClassInfo& info, const char* name, lua_CFunction getter, lua_CFunction setter,
                 bool is_static, const engine::PropertyDescription* property = nullptr);
void AddBoxProperty(lua_State* L, ClassInfo& info, const char* name, BoxAccessor getter, BoxAccessor setter,
                    const engine::PropertyDescription* property = nullptr);
void AddConstant(lua_State* L, ClassInfo& info, const char* name);  // value on top, popped
}  // namespace detail

template <class T, class Base = void>
class ClassBuilder {
  static constexpr bool kEngine = detail::kIsEngineObject<T>;
  using B = std::conditional_t<std::is_void_v<Base> && kEngine && !std::is_same_v<T, engine::Object>,
                               engine::Object, Base>;

 public:
  ClassBuilder(LuaState& state, const std::string& module, const std::string& name) : state_(state) {
    const void* base_key = nullptr;
    const std::type_info* base_type = nullptr;
    void* (*to_base)(void*) = nullptr;
    if constexpr (!std::is_void_v<B>) {
      static_assert(std::is_base_of_v<B, T>, "Base must be a base class of T");
      static_assert(detail::kIsEngineObject<B> == kEngine, "engine classes derive from engine classes only");
      base_key = detail::TypeKey<B>();
      base_type = &typeid(B);
      if constexpr (!kEngine) to_base = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }
    info_ = &detail::DeclareClass(state, detail::TypeKey<T>(), typeid(T),
                                  kEngine ? detail::BoxKind::Engine : detail::BoxKind::Shared, base_key, base_type,
                                  to_base, module, name);
  }

  // Instance method(s): member functions, or free functions taking the object first.
  template <auto... F>
  ClassBuilder& Method(const char* name) {
    static_assert(sizeof...(F) > 0);
    detail::AddFunction(L(), *info_, name, &detail::Dispatch<detail::Callable<F, true>...>, false);
    return *this;
  }
  // Static method(s): free functions; every parameter is an ordinary argument.
  template <auto... F>
  ClassBuilder& StaticMethod(const char* name) {
    static_assert(sizeof...(F) > 0);
    detail::AddFunction(L(), *info_, name, &detail::Dispatch<detail::Callable<F, false>...>, true);
    return *this;
  }
  // Static "New" for classes held by shared_ptr: one Ctor<Args...> per overload.
  template <class... C>
  ClassBuilder& Constructor() {
    static_assert(!kEngine, "engine objects are created by the engine; bind a static New instead");
    detail::AddFunction(L(), *info_, "New", &detail::Dispatch<CtorOf<C>...>, true);
    return *this;
  }
  template <auto G, auto S = nullptr>
  ClassBuilder& Property(const char* name) {
    detail::BoxAccessor setter = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) setter = &detail::InstanceSetter<S>;
    detail::AddBoxProperty(L(), *info_, name, &detail::InstanceGetter<G>, setter);
    return *this;
  }
  template <auto G, auto S = nullptr>
  ClassBuilder& StaticProperty(const char* name) {
    lua_CFunction setter = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) setter = &detail::StaticSetter<S>;
    detail::AddProperty(L(), *info_, name, &detail::StaticGetter<G>, setter, true);
    return *this;
  }
  template <lua_CFunction F>
  ClassBuilder& RawMethod(const char* name) {
    detail::AddFunction(L(), *info_, name, &detail::GuardedRaw<F>, false);
    return *this;
  }
  template <lua_CFunction F>
  ClassBuilder& RawStaticMethod(const char* name) {
    detail::AddFunction(L(), *info_, name, &detail::GuardedRaw<F>, true);
    return *this;
  }
  // Raw property functions see the stacks described in bind.h; G or S may be null.
  ClassBuilder& RawProperty(const char* name, lua_CFunction getter, lua_CFunction setter, bool is_static = false) {
    detail::AddProperty(L(), *info_, name, getter, setter, is_static);
    return *this;
  }
  // A constant field of the class table (numbers, strings, ...).
  template <class V>
  ClassBuilder& Constant(const char* name, const V& value) {
    detail::PushValue(L(), value);
    detail::AddConstant(L(), *info_, name);
    return *this;
  }

  const std::string& qualified_name() const { return info_->name; }

 private:
  template <class C>
  struct CtorFor;
  template <class... A>
  struct CtorFor<Ctor<A...>> {
    using type = detail::CtorCallable<T, A...>;
  };
  template <class C>
  using CtorOf = typename CtorFor<C>::type;

  lua_State* L() const { return state_.L(); }
  LuaState& state_;
  detail::ClassInfo* info_;
};

template <class E>
class EnumBuilder {
  static_assert(std::is_enum_v<E>);

 public:
  EnumBuilder(LuaState& state, const std::string& module, const std::string& name) : state_(state) {
    lua_State* L = state.L();
    detail::PushModule(L, module);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, name.data(), name.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    ref_ = LuaTable(L, -1);
    lua_pop(L, 2);
  }
  // Module.Enum.name = value (a number).
  EnumBuilder& Value(const char* name, E value) {
    ref_.Set(name, value);
    return *this;
  }

 private:
  LuaState& state_;
  LuaTable ref_;
};

class Module {
 public:
  // The global module table `name` ("" is the globals table; "A.B" nests).
  Module(LuaState& state, std::string name);

  template <class T, class Base = void>
  ClassBuilder<T, Base> Class(const std::string& name) {
    return ClassBuilder<T, Base>(state_, name_, name);
  }
  template <class E>
  EnumBuilder<E> Enum(const std::string& name) {
    return EnumBuilder<E>(state_, name_, name);
  }
  // A plain function in the module table.
  template <auto... F>
  Module& Function(const char* name);
  const std::string& name() const { return name_; }

 private:
  LuaState& state_;
  std::string name_;
};

namespace detail {
void AddModuleFunction(LuaState& state, const std::string& module, const char* name, lua_CFunction fn);
}

template <auto... F>
Module& Module::Function(const char* name) {
  detail::AddModuleFunction(state_, name_, name, &detail::Dispatch<detail::Callable<F, false>...>);
  return *this;
}

}  // namespace luart
