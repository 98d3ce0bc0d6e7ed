// Conversion failures and the value types (Vector2/3/4, Quaternion, Color) inside Lua (stack.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/lua/bind.h"
#include "platform/lua/registration.h"
#include "platform/lua/state.h"
#include "platform/lua/state_data.h"

namespace luart {
namespace detail {

// Gives Lua scripts the engine's value types as plain tables with a shared metatable per type, and
// holds the checks that tell such tables apart. InstallValueTypes runs DefineValueType for each
// type, which builds a class table with New and a metatable of operators, then stores the
// metatable in the registry under the address of kValueTypeKey<V>. ValueStack::Push attaches that
// metatable to new values and IsValueTable compares against it, so installation has to come before
// the first value is pushed. Operators are ordinary C++ functions that Dispatch calls with
// converted arguments. Failures leave here as C++ exceptions.
void ThrowBadValue(lua_State* L, int index, const char* expected) {
  throw std::invalid_argument(std::string("bad value (") + expected + " expected, got " +
                              luaL_typename(L, index) + ")");
}

// n counts the slots needed beyond the current top, not a total size. lua_checkstack reports
// failure by returning 0, which becomes an exception here.
void EnsureStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw std::runtime_error("Lua stack overflow");
}

void PushValueMeta(lua_State* L, const void* key) { PushRegistry(L, key); }

bool IsValueTable(lua_State* L, int index, const void* key, const char* const* names, int count) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  // Makes a relative index absolute so that later pushes cannot shift its meaning: with a top of
  // 5, -1 becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  // Once a table has a metatable, identity alone decides and the fields are not looked at. A
  // Quaternion is therefore refused as a Vector4 although both have x, y, z and w.
  if (lua_getmetatable(L, index)) {
    PushRegistry(L, key);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
  }
  // Extra fields do not matter, so a plain {x=1, y=2, z=3} also fits Vector2. Numeric strings are
  // refused.
  for (int i = 0; i < count; ++i) {
    lua_getfield(L, index, names[i]);
    bool number = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (!number) return false;
  }
  return true;
}

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Two values 1 and 2.5 with an empty prefix and 2 decimals give "(1.00, 2.50)". The buffer holds
// the longest finite float: 39 integer digits, a sign, a point and at most 5 decimals here.
std::string Format(const char* prefix, const float* v, int n, int decimals) {
  std::string out = prefix;
  out += "(";
  char buf[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v[i]));
    if (i) out += ", ";
    out += buf;
  }
  out += ")";
  return out;
}

template <class V>
struct Ops {
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Scale(V a, float s) { return a * s; }
  // Serves 2 * v, where Lua passes the number as the first operand.
  static V ScaleLeft(float s, V a) { return a * s; }
  static V Div(V a, float s) { return a / s; }
  static V Unm(V a, LuaValue) { return a * -1.0f; }  // Lua passes the operand twice
  static bool Eq(V a, V b) { return a == b; }
};

// Missing and nil arguments count as 0, so New(3) yields (3, 0).
Vector2 NewVector2(std::optional<float> x, std::optional<float> y) { return {x.value_or(0), y.value_or(0)}; }
Vector3 NewVector3(std::optional<float> x, std::optional<float> y, std::optional<float> z) {
  return {x.value_or(0), y.value_or(0), z.value_or(0)};
}
Vector4 NewVector4(std::optional<float> x, std::optional<float> y, std::optional<float> z, std::optional<float> w) {
  return {x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
}
Quaternion NewQuaternion(std::optional<float> x, std::optional<float> y, std::optional<float> z,
                         std::optional<float> w) {
  // Identity is returned only when all four are absent; New(0) yields four zeros instead.
  if (!x && !y && !z && !w) return Quaternion::Identity();
  return {x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
}
Color NewColor(std::optional<float> r, std::optional<float> g, std::optional<float> b, std::optional<float> a) {
  // Alpha alone defaults to 1, so New(1, 0, 0) is fully opaque.
  return {r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
}

std::string Vector2Text(Vector2 v) { return Format("", &v.x, 2, 2); }
std::string Vector3Text(Vector3 v) {
  float f[] = {v.x, v.y, v.z};
  return Format("", f, 3, 2);
}
std::string Vector4Text(Vector4 v) {
  float f[] = {v.x, v.y, v.z, v.w};
  return Format("", f, 4, 2);
}
std::string QuaternionText(Quaternion q) {
  float f[] = {q.x, q.y, q.z, q.w};
  return Format("", f, 4, 5);
}
std::string ColorText(Color c) {
  float f[] = {c.r, c.g, c.b, c.a};
  return Format("RGBA", f, 4, 3);
}

Quaternion QuatMul(Quaternion a, Quaternion b) { return a * b; }
Vector3 QuatRotate(Quaternion q, Vector3 v) { return q * v; }
bool QuatEq(Quaternion a, Quaternion b) { return a == b; }
Color ColorMul(Color a, Color b) { return a * b; }

// Adds a metamethod or function (closure named for the no-match error) to the table on top.
void SetFn(lua_State* L, const std::string& owner, const char* name, lua_CFunction fn) {
  std::string qualified = owner + "." + name;
  lua_pushlstring(L, qualified.data(), qualified.size());
  // The closure takes the name off the stack as its upvalue, which leaves the target table at -2
  // for lua_setfield.
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
}

// Creates engine.<name> = { New = ... } and the metatable of the type's tables, registered
// under the type's key. `fill` adds the metamethods to the metatable (on top).
template <class V>
void DefineValueType(lua_State* L, const char* name, lua_CFunction ctor, lua_CFunction tostring,
                     void (*fill)(lua_State*, const std::string&)) {
  std::string owner = std::string(kEngineModule) + "." + name;
  PushModule(L, kEngineModule);
  lua_newtable(L);  // the class table
  SetFn(L, owner, "New", ctor);
  lua_newtable(L);  // the metatable
  // With the class table as __index, a key missing from a value is looked up there, so New is
  // reachable from values too.
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  SetFn(L, owner, "__tostring", tostring);
  // fill must leave the metatable on top, since the steps below count on that position.
  fill(L, owner);
  // SetRegistry uses up this copy. The pops that follow then drop the metatable, store the class
  // table in the module and remove the module, so the stack ends as it began.
  lua_pushvalue(L, -1);
  SetRegistry(L, &kValueTypeKey<V>);
  lua_pop(L, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

template <class V>
void FillVectorOps(lua_State* L, const std::string& owner) {
  using O = Ops<V>;
  SetFn(L, owner, "__add", &Dispatch<Callable<&O::Add, false>>);
  SetFn(L, owner, "__sub", &Dispatch<Callable<&O::Sub, false>>);
  // Lua keeps the operand order, so v * 2 matches Scale and 2 * v matches ScaleLeft. Two vectors
  // match neither form.
  SetFn(L, owner, "__mul", &Dispatch<Callable<&O::Scale, false>, Callable<&O::ScaleLeft, false>>);
  SetFn(L, owner, "__div", &Dispatch<Callable<&O::Div, false>>);
  SetFn(L, owner, "__unm", &Dispatch<Callable<&O::Unm, false>>);
  // Lua 5.1 and LuaJIT call __eq only when both tables share the metamethod, so a value never
  // equals a plain table with the same numbers.
  SetFn(L, owner, "__eq", &Dispatch<Callable<&O::Eq, false>>);
}

void FillQuaternionOps(lua_State* L, const std::string& owner) {
  // The right operand selects the form: a Quaternion composes, a Vector3 is rotated. A plain table
  // with numeric x, y, z and w fits both parameter types.
  SetFn(L, owner, "__mul", &Dispatch<Callable<&QuatMul, false>, Callable<&QuatRotate, false>>);
  SetFn(L, owner, "__eq", &Dispatch<Callable<&QuatEq, false>>);
}

void FillColorOps(lua_State* L, const std::string& owner) {
  using O = Ops<Color>;
  SetFn(L, owner, "__add", &Dispatch<Callable<&O::Add, false>>);
  SetFn(L, owner, "__sub", &Dispatch<Callable<&O::Sub, false>>);
  // Unlike the vectors, colors also multiply with each other. There is no __unm, so negating a
  // color is a Lua error.
  SetFn(L, owner, "__mul",
        &Dispatch<Callable<&ColorMul, false>, Callable<&O::Scale, false>, Callable<&O::ScaleLeft, false>>);
  SetFn(L, owner, "__div", &Dispatch<Callable<&O::Div, false>>);
  SetFn(L, owner, "__eq", &Dispatch<Callable<&O::Eq, false>>);
}

}  // namespace

// The template argument must match the type the constructor returns, because pushing the result
// looks up the metatable by that type's key.
void InstallValueTypes(lua_State* L, LuaState&) {
  DefineValueType<Vector2>(L, "Vector2", &Dispatch<Callable<&NewVector2, false>>,
                           &Dispatch<Callable<&Vector2Text, false>>, &FillVectorOps<Vector2>);
  DefineValueType<Vector3>(L, "Vector3", &Dispatch<Callable<&NewVector3, false>>,
                           &Dispatch<Callable<&Vector3Text, false>>, &FillVectorOps<Vector3>);
  DefineValueType<Vector4>(L, "Vector4", &Dispatch<Callable<&NewVector4, false>>,
                           &Dispatch<Callable<&Vector4Text, false>>, &FillVectorOps<Vector4>);
  DefineValueType<Quaternion>(L, "Quaternion", &Dispatch<Callable<&NewQuaternion, false>>,
                              &Dispatch<Callable<&QuaternionText, false>>, &FillQuaternionOps);
  DefineValueType<Color>(L, "Color", &Dispatch<Callable<&NewColor, false>>, &Dispatch<Callable<&ColorText, false>>,
                         &FillColorOps);
}

}  // namespace detail

}  // namespace luart
