// The error texts of the call boundary (bind.h).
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
void ThrowInvalidArguments(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  throw std::invalid_argument(std::string("invalid arguments to method: ") + (name ? name : "?"));
}

namespace detail {

void ThrowBadPropertyValue(lua_State* L, const char* expected) {
  std::string key = KeyText(L, 2);
  throw std::invalid_argument("invalid value for property " + key + ": " + expected + " expected, got " +
                              luaL_typename(L, 3));
}

void ThrowBadSelf(lua_State* L) {
  std::string key = KeyText(L, 2);
  throw std::invalid_argument("invalid object for property " + key);
}

}  // namespace detail

}  // namespace luart
