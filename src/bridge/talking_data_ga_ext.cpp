/*
 * Turns a Lua call into one analytics event. OnEventLua checks the identifier, has ToParameters
 * copy the whole table into a host map, and only then calls the SDK, so a throw during conversion
 * comes before anything is sent. ToParameters leaves the Lua stack at the height it found, on
 * success and on its own throws alike.
 */
#include "bridge/talking_data_ga_ext.h"

#include <cstdio>
#include <stdexcept>

#include "platform/lua/stack.h"

namespace AppFramework {
namespace {

constexpr const char kWhere[] = "TalkingDataGAExt.OnEventLua: ";

// A key as the message shows it, read without converting it in place.
std::string ShownKey(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
      lua_Number n = lua_tonumber(L, index);
      char text[32];
      std::snprintf(text, sizeof text, "%.14g", n);
      return std::string("a number key (") + text + ")";
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "the key true" : "the key false";
    default: return std::string("a ") + luaL_typename(L, index) + " key";
  }
}

}  // namespace

device::TalkingDataGA::Parameters TalkingDataGAExt::ToParameters(lua_State* L, int index) {
  // The walk pushes onto the stack, which would shift a relative index: with two values on the
  // stack, -1 becomes 2. Pseudo-indices, from LUA_REGISTRYINDEX down, stay as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  // An absent argument is refused like nil; only an empty table means no parameters.
  if (lua_type(L, index) != LUA_TTABLE)
    throw std::invalid_argument(std::string(kWhere) + "the parameters must be a table, got " + luaL_typename(L, index));
  luart::detail::EnsureStack(L, 3);
  device::TalkingDataGA::Parameters parameters;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // key at -2, value at -1; the key is only read as a string when it is one.
    if (lua_type(L, -2) != LUA_TSTRING) {
      std::string shown = ShownKey(L, -2);
      lua_pop(L, 2);
      throw std::invalid_argument(std::string(kWhere) + "parameter keys must be texts, found " + shown +
                                  "; nothing was sent");
    }
    size_t n = 0;
    const char* k = lua_tolstring(L, -2, &n);
    // Copied by length, so a key with embedded zero bytes stays whole.
    std::string key(k, n);
    switch (lua_type(L, -1)) {
      case LUA_TNUMBER: parameters.insert_or_assign(key, lua_tonumber(L, -1)); break;
      case LUA_TBOOLEAN: parameters.insert_or_assign(key, lua_toboolean(L, -1) != 0); break;
      case LUA_TSTRING: {
        size_t m = 0;
        const char* v = lua_tolstring(L, -1, &m);  // a string value: no conversion happens
        parameters.insert_or_assign(key, std::string(v, m));
        break;
      }
      default: {
        std::string type = luaL_typename(L, -1);
        lua_pop(L, 2);
        throw std::invalid_argument(std::string(kWhere) + "the value of parameter '" + key + "' is a " + type +
                                    ", which the analytics SDK cannot take; nothing was sent");
      }
    }
    // Drops the value only: lua_next needs the key on top to find the next pair.
    lua_pop(L, 1);
  }
  return parameters;
}

void TalkingDataGAExt::OnEventLua(lua_State* L) {
  // A number is refused too, although lua_tolstring would convert it.
  if (lua_type(L, 1) != LUA_TSTRING)
    throw std::invalid_argument(std::string(kWhere) + "the event identifier must be a text, got " + luaL_typename(L, 1));
  size_t n = 0;
  const char* id = lua_tolstring(L, 1, &n);
  device::TalkingDataGA::Parameters parameters = ToParameters(L, 2);
  device::TalkingDataGA::OnEvent(std::string(id, n), parameters);
}

}  // namespace AppFramework
