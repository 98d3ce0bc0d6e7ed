// Byte arrays inside Lua: 0-based userdata with Length (byte_array.h).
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

namespace {

// The 0-based index at stack index i of array a, or -1 when it is not one.
int64_t ByteIndex(lua_State* L, int i, const ByteArrayHeader* a) {
  if (lua_type(L, i) != LUA_TNUMBER) return -1;
  double d = lua_tonumber(L, i);
  // The negated comparison also rejects NaN, and the range tests run before the cast so that it
  // only sees values an int64_t can hold. With length 4, index 3 passes, while 4, -1 and 1.5
  // (which casts to 1) give -1.
  if (!(d >= 0) || d >= static_cast<double>(a->length) || d != static_cast<double>(static_cast<int64_t>(d))) return -1;
  return static_cast<int64_t>(d);
}

int ByteArrayIndex(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  if (!a) return RaiseIndexNil(L, 2);
  // The type test keeps numeric strings out: a["1"] is looked up as a name and gives nil, while
  // a[1] reads a byte.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    int64_t i = ByteIndex(L, 2, a);
    if (i < 0) {
      lua_pushliteral(L, "index out of range");
      return lua_error(L);
    }
    lua_pushinteger(L, a->data()[i]);
    return 1;
  }
  const char* key = lua_tostring(L, 2);
  if (key && std::strcmp(key, "Length") == 0) {
    lua_pushnumber(L, static_cast<lua_Number>(a->length));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int ByteArrayNewIndex(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  if (!a) return RaiseIndexNil(L, 2);
  int64_t i = ByteIndex(L, 2, a);
  if (i < 0) {
    lua_pushliteral(L, "index out of range");
    return lua_error(L);
  }
  if (lua_type(L, 3) != LUA_TNUMBER) {
    lua_pushfstring(L, "invalid value for a byte: number expected, got %s", luaL_typename(L, 3));
    return lua_error(L);
  }
  // Only the low eight bits are kept, so 256 stores 0 and 258 stores 2.
  a->data()[i] = static_cast<uint8_t>(ToIntegral<int64_t>(lua_tonumber(L, 3)) & 0xFF);
  return 0;
}

int ByteArrayLen(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  // A value that is not a byte array counts as length 0 instead of raising.
  lua_pushnumber(L, a ? static_cast<lua_Number>(a->length) : 0);
  return 1;
}

int ByteArrayToString(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  lua_pushfstring(L, "ByteArray(%d)", a ? static_cast<int>(a->length) : 0);
  return 1;
}

}  // namespace

uint8_t* PushByteArray(lua_State* L, const void* bytes, size_t n) {
  // Header and bytes share one block. ToByteArray later compares the block's size with the
  // recorded length, so length must stay equal to n.
  void* memory = lua_newuserdata(L, sizeof(ByteArrayHeader) + n);
  auto* a = new (memory) ByteArrayHeader();
  a->length = n;
  if (n) {
    if (bytes) std::memcpy(a->data(), bytes, n);
    else std::memset(a->data(), 0, n);
  }
  PushRegistry(L, &kByteArrayMetaKey);
  lua_setmetatable(L, -2);
  // The pointer leads into the userdata left on top of the stack and holds only while Lua can
  // still reach that userdata.
  return a->data();
}

void InstallByteArray(lua_State* L) {
  lua_newtable(L);
  lua_pushcfunction(L, &ByteArrayIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &ByteArrayNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &ByteArrayLen);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, &ByteArrayToString);
  lua_setfield(L, -2, "__tostring");
  SetRegistry(L, &kByteArrayMetaKey);
}

}  // namespace detail

}  // namespace luart
