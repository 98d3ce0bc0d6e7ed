#pragma once
// Conversions between C++ values and the Lua stack: luart::Stack<T>.
//
// Every supported type has
//   static bool Is(lua_State*, int index);   // the Lua value fits (used to choose overloads)
//   static T    Get(lua_State*, int index);  // converts, assuming Is was true
//   static void Push(lua_State*, const T&);  // pushes exactly one value (tuples: several)
//   static const char* Name();               // what is expected, for error texts
// luart::Check<T>(L, i) is Is + Get and throws std::invalid_argument on a mismatch (numbers:
// TryGet, so numeric strings convert as in Lua's own library functions).
//
// Supported:
//   bool (booleans only); every arithmetic type and enum (numbers only; integers truncate
//   toward zero and saturate, NaN reads 0); std::string, std::string_view, const char*
//   (strings only; a null const char* pushes nil); std::optional<T> (nil or missing reads
//   nullopt, nullopt pushes nil); LuaByteBuffer (pushed as a Lua string of exactly its bytes,
//   read from a string or byte array); std::vector<uint8_t> (pushed as a byte array, read from
//   a byte array or string); LuaFunction and LuaTable (the value or nil; nil reads an empty
//   handle); LuaValue and LuaRef (anything); engine value types Vector2, Vector3, Vector4,
//   Quaternion, Color (tables with fields x,y,z,w / r,g,b,a and the type's metatable; a plain
//   table with numeric fields is accepted too); engine objects as T*, engine::Handle<T>
//   (nil and destroyed objects read null); other registered classes as std::shared_ptr<T>,
//   T* and T& (parameters only) and T by value (a copy is pushed); std::vector<T> as a
//   sequence table (1-based, as Lua's own arrays); std::map / std::unordered_map with string
//   keys as a table with string keys; std::tuple<...> as several results; luart::Nil (an
//   explicit nil only, not a missing argument: the parameter of an overload whose form takes
//   nil in that place).
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/byte_array.h"
#include "platform/lua/byte_buffer.h"
#include "platform/lua/exception.h"
#include "platform/lua/handles.h"
#include "platform/lua/object_box.h"

namespace luart {

template <class T, class Enable = void>
struct Stack;

namespace detail {

[[noreturn]] void ThrowBadValue(lua_State* L, int index, const char* expected);
// Throws std::runtime_error unless the stack can take n more values.
void EnsureStack(lua_State* L, int n);

template <class T>
inline constexpr bool kIsEngineObject = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;
template <class>
inline constexpr bool kAlwaysFalse = false;

template <class I>
I ToIntegral(double d) {
  using L = std::numeric_limits<I>;
  if (std::isnan(d)) return 0;
  if (d <= static_cast<double>(L::min())) return L::min();
  if (d >= static_cast<double>(L::max())) return L::max();
  return static_cast<I>(d);
}

inline float ToFloat(double d) {
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// ---- value types ----
template <class V>
struct ValueFields;
template <>
struct ValueFields<engine::Vector2> {
  static constexpr int kCount = 2;
  static constexpr const char* kNames[] = {"x", "y"};
  static constexpr const char* kName = "Vector2";
  static float* At(engine::Vector2& v, int i) { return i == 0 ? &v.x : &v.y; }
};
template <>
struct ValueFields<engine::Vector3> {
  static constexpr int kCount = 3;
  static constexpr const char* kNames[] = {"x", "y", "z"};
  static constexpr const char* kName = "Vector3";
  static float* At(engine::Vector3& v, int i) { return i == 0 ? &v.x : (i == 1 ? &v.y : &v.z); }
};
template <>
struct ValueFields<engine::Vector4> {
  static constexpr int kCount = 4;
  static constexpr const char* kNames[] = {"x", "y", "z", "w"};
  static constexpr const char* kName = "Vector4";
  static float* At(engine::Vector4& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : i == 2 ? &v.z : &v.w; }
};
template <>
struct ValueFields<engine::Quaternion> {
  static constexpr int kCount = 4;
  static constexpr const char* kNames[] = {"x", "y", "z", "w"};
  static constexpr const char* kName = "Quaternion";
  static float* At(engine::Quaternion& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : i == 2 ? &v.z : &v.w; }
};
template <>
struct ValueFields<engine::Color> {
  static constexpr int kCount = 4;
  static constexpr const char* kNames[] = {"r", "g", "b", "a"};
  static constexpr const char* kName = "Color";
  static float* At(engine::Color& v, int i) { return i == 0 ? &v.r : i == 1 ? &v.g : i == 2 ? &v.b : &v.a; }
};

template <class V>
inline char kValueTypeKey = 0;

// Pushes the metatable of a value type (created with the state).
void PushValueMeta(lua_State* L, const void* key);
// A table at index carrying the value type's metatable, or a plain table (no metatable) whose
// named fields are all numbers.
bool IsValueTable(lua_State* L, int index, const void* key, const char* const* names, int count);

template <class V>
struct ValueStack {
  using F = ValueFields<V>;
  static const char* Name() { return F::kName; }
  static bool Is(lua_State* L, int index) {
    return IsValueTable(L, index, &kValueTypeKey<V>, F::kNames, F::kCount);
  }
  static V Get(lua_State* L, int index) {
    V v{};
    for (int i = 0; i < F::kCount; ++i) {
      lua_getfield(L, index, F::kNames[i]);
      *F::At(v, i) = ToFloat(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    return v;
  }
  static void Push(lua_State* L, const V& value) {
    V v = value;
    lua_createtable(L, 0, F::kCount);
    for (int i = 0; i < F::kCount; ++i) {
      lua_pushnumber(L, *F::At(v, i));
      lua_setfield(L, -2, F::kNames[i]);
    }
    PushValueMeta(L, &kValueTypeKey<V>);
    lua_setmetatable(L, -2);
  }
};

// A handle H that references a Lua value of type kLuaType (LuaFunction, LuaTable): the value
// or nil fits; nil reads an empty handle; an empty handle pushes nil.
template <class H, int kLuaType>
struct HandleStack {
  static bool Is(lua_State* L, int index) {
    int t = lua_type(L, index);
    return t == kLuaType || t == LUA_TNIL;
  }
  static H Get(lua_State* L, int index) { return lua_type(L, index) == kLuaType ? H(L, index) : H(); }
  static void Push(lua_State* L, const H& v) { v.PushTo(L); }
};

template <class T>
void PushShared(lua_State* L, const std::shared_ptr<T>& p) {
  static_assert(!kIsEngineObject<T>, "engine objects are pushed as pointers or handles");
  if (!p) {
    lua_pushnil(L);
    return;
  }
  const std::type_info* dynamic = nullptr;
  void* most_derived = nullptr;
  if constexpr (std::is_polymorphic_v<T>) {
    dynamic = &typeid(*p);
    most_derived = dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(p.get()));
  }
  std::shared_ptr<void> owner(p, const_cast<std::remove_cv_t<T>*>(p.get()));
  PushSharedObject(L, std::move(owner), TypeKey<T>(), dynamic, most_derived);
}

template <class T>
T* GetShared(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  return box ? static_cast<T*>(CastShared(box, TypeKey<T>())) : nullptr;
}

// Whether the box holds a T: a present one, or (allow_null) a destroyed engine object.
template <class T>
bool BoxIs(const Box* box, bool allow_null) {
  if constexpr (kIsEngineObject<T>) {
    if (box->kind != BoxKind::Engine) return false;
    if (!box->present()) return allow_null;
    return CastEngine<T>(box) != nullptr;
  } else {
    return CastShared(box, TypeKey<T>()) != nullptr;
  }
}

template <class T>
bool IsObject(lua_State* L, int index, bool allow_null) {
  if (Box* box = ToBox(L, index)) return BoxIs<T>(box, allow_null);
  return allow_null && lua_type(L, index) == LUA_TNIL;
}

template <class T>
T* GetObject(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  return box ? BoxCast<T>(box) : nullptr;
}

template <class T>
void PushValue(lua_State* L, const T& value) {
  Stack<std::decay_t<T>>::Push(L, value);
}

}  // namespace detail

template <class T>
decltype(auto) Check(lua_State* L, int index) {
  if constexpr (requires { Stack<T>::kNumber; }) {
    double d = 0;
    if (!Stack<T>::TryGet(L, index, &d)) detail::ThrowBadValue(L, index, Stack<T>::Name());
    return Stack<T>::FromNumber(d);
  } else {
    if (!Stack<T>::Is(L, index)) detail::ThrowBadValue(L, index, Stack<T>::Name());
    return Stack<T>::Get(L, index);
  }
}

template <class T>
void Push(lua_State* L, const T& value) {
  detail::PushValue(L, value);
}

// ---- registered classes by value (primary template) ----
template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no Lua conversion for this type");
  static_assert(!detail::kIsEngineObject<T>, "engine objects convert as T* or engine::Handle<T>");
  static const char* Name() { return "object"; }
  static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index, false); }
  static T& Get(lua_State* L, int index) { return *detail::GetShared<T>(L, index); }
  static void Push(lua_State* L, const T& value) { detail::PushShared(L, std::make_shared<T>(value)); }
};

template <>
struct Stack<bool> {
  static const char* Name() { return "boolean"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

// Numbers. Is accepts numbers only (overloads are chosen by Lua type). TryGet, used where no
// overload is at stake (Check, the parameters of a method with one signature), accepts what
// Lua itself converts to a number, as luaL_checknumber does: numbers and numeric strings.
template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool kNumber = true;
  static const char* Name() { return "number"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
  static T FromNumber(double d) {
    if constexpr (std::is_integral_v<T>) return detail::ToIntegral<T>(d);
    else if constexpr (std::is_same_v<T, float>) return detail::ToFloat(d);
    else return static_cast<T>(d);
  }
  static T Get(lua_State* L, int index) { return FromNumber(lua_tonumber(L, index)); }
  static bool TryGet(lua_State* L, int index, double* out) {
    int ok = 0;
    *out = lua_tonumberx(L, index, &ok);
    return ok != 0;
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static constexpr bool kNumber = true;
  static const char* Name() { return "number"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
  static T FromNumber(double d) { return static_cast<T>(Stack<U>::FromNumber(d)); }
  static T Get(lua_State* L, int index) { return FromNumber(lua_tonumber(L, index)); }
  static bool TryGet(lua_State* L, int index, double* out) { return Stack<U>::TryGet(L, index, out); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
};

template <>
struct Stack<std::string> {
  static const char* Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static std::string Get(lua_State* L, int index) {
    size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::string_view> {
  static const char* Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static std::string_view Get(lua_State* L, int index) {
    size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string_view(s, n);
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<const char*> {
  static const char* Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static const char* Get(lua_State* L, int index) { return lua_tostring(L, index); }
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
};
template <>
struct Stack<char*> : Stack<const char*> {};

template <class T>
struct Stack<std::optional<T>> {
  static const char* Name() { return Stack<T>::Name(); }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) <= LUA_TNIL || Stack<T>::Is(L, index); }
  static std::optional<T> Get(lua_State* L, int index) {
    if (lua_type(L, index) <= LUA_TNIL) return std::nullopt;
    return std::optional<T>(Stack<T>::Get(L, index));
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Stack<T>::Push(L, *v);
    else lua_pushnil(L);
  }
};

template <>
struct Stack<LuaByteBuffer> {
  static const char* Name() { return "string or byte array"; }
  static bool Is(lua_State* L, int index) {
    std::string_view bytes;
    return detail::ReadBytes(L, index, &bytes);
  }
  static LuaByteBuffer Get(lua_State* L, int index) {
    std::string_view bytes;
    detail::ReadBytes(L, index, &bytes);
    return LuaByteBuffer(bytes);
  }
  static void Push(lua_State* L, const LuaByteBuffer& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.buffer.data()), v.buffer.size());
  }
};

template <>
struct Stack<std::vector<uint8_t>> {
  static const char* Name() { return "byte array or string"; }
  static bool Is(lua_State* L, int index) { return Stack<LuaByteBuffer>::Is(L, index); }
  static std::vector<uint8_t> Get(lua_State* L, int index) {
    std::string_view bytes;
    detail::ReadBytes(L, index, &bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  static void Push(lua_State* L, const std::vector<uint8_t>& v) { detail::PushByteArray(L, v.data(), v.size()); }
};

// A parameter that matches only an explicit nil: it tells overloads apart by a nil argument
// (a nil callback, say) where the generic handle types would also take the other form.
struct Nil {};

// What a form returns that refuses the arguments it matched (a nil where the other form
// needs a value): the call raises "invalid arguments to method: ..." as when no form matches.
struct NoMatch {};

template <>
struct Stack<Nil> {
  static const char* Name() { return "nil"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNIL; }
  static Nil Get(lua_State*, int) { return {}; }
  static void Push(lua_State* L, Nil) { lua_pushnil(L); }
};

template <>
struct Stack<LuaFunction> : detail::HandleStack<LuaFunction, LUA_TFUNCTION> {
  static const char* Name() { return "function"; }
};

template <>
struct Stack<LuaTable> : detail::HandleStack<LuaTable, LUA_TTABLE> {
  static const char* Name() { return "table"; }
};

template <>
struct Stack<LuaRef> {
  static const char* Name() { return "value"; }
  static bool Is(lua_State*, int) { return true; }
  static LuaRef Get(lua_State* L, int index) { return lua_type(L, index) <= LUA_TNIL ? LuaRef() : LuaRef(L, index); }
  static void Push(lua_State* L, const LuaRef& v) { v.PushTo(L); }
};

template <>
struct Stack<LuaValue> {
  static const char* Name() { return "value"; }
  static bool Is(lua_State*, int) { return true; }
  static LuaValue Get(lua_State* L, int index) { return LuaValue::FromStack(L, index); }
  static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
};

template <>
struct Stack<engine::Vector2> : detail::ValueStack<engine::Vector2> {};
template <>
struct Stack<engine::Vector3> : detail::ValueStack<engine::Vector3> {};
template <>
struct Stack<engine::Vector4> : detail::ValueStack<engine::Vector4> {};
template <>
struct Stack<engine::Quaternion> : detail::ValueStack<engine::Quaternion> {};
template <>
struct Stack<engine::Color> : detail::ValueStack<engine::Color> {};

// Objects by pointer: engine objects (nil and destroyed objects read null) and, as
// parameters, other registered classes.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  static const char* Name() { return "object"; }
  static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index, true); }
  static T* Get(lua_State* L, int index) { return detail::GetObject<T>(L, index); }
  static void Push(lua_State* L, T* v) {
    if constexpr (detail::kIsEngineObject<T>) {
      detail::PushEngineObject(L, const_cast<std::remove_cv_t<T>*>(v), detail::TypeKey<T>());
    } else {
      static_assert(detail::kAlwaysFalse<T>, "push registered classes as std::shared_ptr<T> or by value");
    }
  }
};

template <class T>
struct Stack<engine::Handle<T>> {
  static const char* Name() { return "object"; }
  static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index, true); }
  static engine::Handle<T> Get(lua_State* L, int index) { return engine::Handle<T>(detail::GetObject<T>(L, index)); }
  static void Push(lua_State* L, const engine::Handle<T>& v) {
    detail::PushEngineObject(L, const_cast<std::remove_cv_t<T>*>(v.get()), detail::TypeKey<T>());
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static_assert(!detail::kIsEngineObject<T>, "engine objects convert as T* or engine::Handle<T>");
  static const char* Name() { return "object"; }
  static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index, true); }
  static std::shared_ptr<T> Get(lua_State* L, int index) {
    detail::Box* box = detail::ToBox(L, index);
    if (!box) return nullptr;
    return std::shared_ptr<T>(box->shared, static_cast<T*>(detail::CastShared(box, detail::TypeKey<T>())));
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) { detail::PushShared(L, v); }
};

template <class T, class A>
struct Stack<std::vector<T, A>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  static const char* Name() { return "table"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
  static std::vector<T, A> Get(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    std::vector<T, A> out;
    size_t n = lua_objlen(L, index);
    out.reserve(n);
    detail::EnsureStack(L, 2);
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, static_cast<int>(i));
      if (!Stack<T>::Is(L, -1)) {
        lua_pop(L, 1);
        throw std::invalid_argument(std::string("bad table element #") + std::to_string(i) + " (" +
                                    Stack<T>::Name() + " expected)");
      }
      out.push_back(Stack<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T, A>& v) {
    detail::EnsureStack(L, 3);
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int i = 1;
    for (const auto& e : v) {
      detail::PushValue(L, static_cast<const T&>(e));
      lua_rawseti(L, -2, i++);
    }
  }
};

template <class M>
struct MapStack {
  using T = typename M::mapped_type;
  static const char* Name() { return "table"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
  static M Get(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    M out;
    detail::EnsureStack(L, 3);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      if (lua_type(L, -2) != LUA_TSTRING || !Stack<T>::Is(L, -1)) {
        lua_pop(L, 2);
        throw std::invalid_argument(std::string("bad table entry (string keys and ") + Stack<T>::Name() +
                                    " values expected)");
      }
      size_t n = 0;
      const char* k = lua_tolstring(L, -2, &n);
      out.insert_or_assign(std::string(k, n), Stack<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const M& m) {
    detail::EnsureStack(L, 3);
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      lua_pushlstring(L, k.data(), k.size());
      detail::PushValue(L, v);
      lua_rawset(L, -3);
    }
  }
};
template <class T, class C, class A>
struct Stack<std::map<std::string, T, C, A>> : MapStack<std::map<std::string, T, C, A>> {};
template <class T, class H, class E, class A>
struct Stack<std::unordered_map<std::string, T, H, E, A>> : MapStack<std::unordered_map<std::string, T, H, E, A>> {};

// Several results.
template <class... T>
struct Stack<std::tuple<T...>> {
  static constexpr int kResults = sizeof...(T);
  static void Push(lua_State* L, const std::tuple<T...>& v) {
    detail::EnsureStack(L, kResults);
    std::apply([L](const auto&... e) { (detail::PushValue(L, e), ...); }, v);
  }
};

// ---- handle templates ----

template <class T>
LUART_HOT void LuaFunction::Push(const T& value) {
  lua_State* L = CallState(1);
  detail::PushValue(L, value);
  if constexpr (requires { Stack<std::decay_t<T>>::kResults; }) core_->call.nargs += Stack<std::decay_t<T>>::kResults;
  else ++core_->call.nargs;
}

template <class T>
LUART_HOT T LuaFunction::Result(int i) const {
  lua_State* L = CallState(2);
  int index = ResultIndex(i);
  if (index) return Check<T>(L, index);
  // A missing result reads as nil (not as "no value", which object and handle types refuse).
  lua_pushnil(L);
  struct PopNil {
    lua_State* L;
    ~PopNil() { lua_pop(L, 1); }
  } pop{L};
  return Check<T>(L, -1);
}

namespace detail {
// The number of Lua values PushValue pushes for a T.
template <class T>
constexpr int PushedCount() {
  if constexpr (requires { Stack<std::decay_t<T>>::kResults; }) return Stack<std::decay_t<T>>::kResults;
  else return 1;
}
}  // namespace detail

template <class... A>
LUART_HOT void LuaFunction::InvokeHeld(const A&... args) const {
  Core* c = core_.get();
  if (!c || c->ref < 0 || !c->token->L.load(std::memory_order_relaxed)) ThrowDead();
  InvokeReference(c->token, c->ref, args...);
}

namespace detail {
// Whether pushing a T can throw (a C++ conversion of the value, as opposed to a number).
template <class T>
inline constexpr bool kPushMayThrow = !std::is_arithmetic_v<std::decay_t<T>> && !std::is_enum_v<std::decay_t<T>>;
}  // namespace detail

template <class R, class... A>
LUART_HOT R LuaFunction::CallReference(const std::shared_ptr<StateToken>& token, lua_State* L, int ref, int known_top,
                                       int* above, const A&... args) {
  constexpr int nargs = (0 + ... + detail::PushedCount<A>());
  // The room made for a call (LUA_MINSTACK) holds the handler, the function and these.
  static_assert(nargs <= LUA_MINSTACK - 2, "too many arguments for one call");
  constexpr bool kResult = !std::is_void_v<R>;
  // `token` and `ref` may belong to the handle or record the function drops while it runs:
  // after lua_pcall only `t` is used (the state keeps its token, also through a close asked
  // for during the call, until the call has returned).
  StateToken* t = token.get();
  if (t->HasPendingReleases()) t->DrainReleases();  // (leaves the stack as it was)
  // The traceback handler: at the host's top level, the one a CallBatch keeps when the call is
  // made right above it (the room the batch's first call made is still there: LuaJIT shrinks
  // a stack only to half its size when under a quarter of it is in use), or the one an open
  // batch starts keeping now; else one pushed for this call, after making room for it.
  int kept = known_top;
  if (!kept && t->depth == 0) {
    if (const int slot = t->kept_handler) {
      if (lua_gettop(L) == slot) kept = slot;
    } else if (CallBatch::open_) [[unlikely]] {
      kept = KeepHandler(L, token);
    }
  }
  const bool own = kept == 0;
  if (own) {
    if (!lua_checkstack(L, LUA_MINSTACK)) ThrowStackOverflow();
    lua_rawgeti(L, LUA_REGISTRYINDEX, t->traceback_ref);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  if constexpr ((false || ... || detail::kPushMayThrow<A>)) {
    const int function = lua_gettop(L);
    try {
      (detail::PushValue(L, args), ...);
    } catch (...) {
      lua_settop(L, function - 1 - own);  // a conversion that failed leaves nothing behind
      throw;
    }
  } else {
    (detail::PushValue(L, args), ...);
  }
  ++t->depth;
  const int status = lua_pcall(L, nargs, kResult ? 1 : 0, own ? -(nargs + 2) : kept);
  --t->depth;
  if (status != 0 || !t->IsOpen()) [[unlikely]] {
    HeldCallEnded(L, *t, status, own);
    if constexpr (kResult) ThrowClosedDuringCall();
    else return;
  }
  *above = kept;
  if constexpr (kResult) {
    // The result and this call's own handler go once the result is converted (or refused).
    struct Pop {
      lua_State* L;
      int n;
      ~Pop() { lua_settop(L, -n - 1); }
    } pop{L, 1 + own};
    return R(Check<R>(L, -1));
  } else {
    if (own) lua_pop(L, 1);
  }
}

template <class... A>
LUART_HOT void OwnedFunction::InvokeHeld(const A&... args) const {
  if (!IsAlive()) ThrowDead();
  LuaFunction::InvokeReference(token_, ref_, args...);
}

template <class... A>
LUART_HOT bool CallBatch::InvokeHeldIfAlive(const OwnedFunction& fn, const A&... args) {
  if (fn.ref_ < 0) return false;
  const StateToken* t = fn.token_.get();
  lua_State* L = t->L.load(std::memory_order_relaxed);
  if (!L) return false;
  // (The kept handler is tested too: LuaState::LuaSetTop below it gives it up.)
  const int known = t == run_state_ && t->kept_handler == run_top_ ? run_top_ : 0;
  run_state_ = nullptr;  // (stays so when the call throws)
  int above = 0;
  LuaFunction::CallReference<void>(fn.token_, L, fn.ref_, known, &above, args...);
  if (above) {
    run_state_ = t;
    run_top_ = above;
  }
  return true;
}

// Call works on a copy of the handle, so the function may drop the caller's handle (for
// example by removing the record that holds it) without harm.
template <class... A>
std::vector<LuaValue> LuaFunction::Call(const A&... args) {
  LuaFunction self(*this);
  self.BeginPCall();
  struct Guard {
    LuaFunction* self;
    size_t depth;
    ~Guard() {
      Core* c = self->core_.get();
      if (!c->ended_by_failure && c->call.phase && c->enclosing.size() == depth) self->EndPCall();
      c->ended_by_failure = false;
    }
  } guard{&self, self.core_->enclosing.size()};
  (self.Push(args), ...);
  self.PCall();
  return self.Results();
}

template <class R, class... A>
LUART_HOT R LuaFunction::Invoke(const A&... args) const {
  Core* c = core_.get();
  if (!c || c->ref < 0 || !c->token->L.load(std::memory_order_relaxed)) ThrowDead();
  return InvokeReference<R>(c->token, c->ref, args...);
}

template <class T>
T LuaTable::Get(std::string_view key) const {
  lua_State* L = AccessState();
  int top = lua_gettop(L);
  struct Restore {
    lua_State* L;
    int top;
    std::shared_ptr<StateToken> token;
    ~Restore() {
      if (token->IsOpen()) lua_settop(L, top);
    }
  } restore{L, top, token()};
  lua_pushlstring(L, key.data(), key.size());
  GetPushed(L);
  return T(Check<T>(L, -1));
}

template <class T>
T LuaTable::Get(int index) const {
  lua_State* L = AccessState();
  int top = lua_gettop(L);
  struct Restore {
    lua_State* L;
    int top;
    std::shared_ptr<StateToken> token;
    ~Restore() {
      if (token->IsOpen()) lua_settop(L, top);
    }
  } restore{L, top, token()};
  lua_pushinteger(L, index);
  GetPushed(L);
  return T(Check<T>(L, -1));
}

template <class V>
void LuaTable::Set(std::string_view key, const V& value) {
  lua_State* L = AccessState();
  int top = lua_gettop(L);
  struct Restore {
    lua_State* L;
    int top;
    std::shared_ptr<StateToken> token;
    ~Restore() {
      if (token->IsOpen()) lua_settop(L, top);
    }
  } restore{L, top, token()};
  lua_pushlstring(L, key.data(), key.size());
  detail::PushValue(L, value);
  SetPushed(L);
}

template <class V>
void LuaTable::Set(int index, const V& value) {
  lua_State* L = AccessState();
  int top = lua_gettop(L);
  struct Restore {
    lua_State* L;
    int top;
    std::shared_ptr<StateToken> token;
    ~Restore() {
      if (token->IsOpen()) lua_settop(L, top);
    }
  } restore{L, top, token()};
  lua_pushinteger(L, index);
  detail::PushValue(L, value);
  SetPushed(L);
}

}  // namespace luart
