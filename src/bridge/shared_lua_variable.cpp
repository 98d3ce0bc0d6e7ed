/*
 * Supplies the text form and the type-error message shared by the Lua-handle variables.
 */
#include "bridge/shared_lua_variable.h"

#include <cstdio>
#include <stdexcept>

#include "platform/lua/handles.h"
#include "platform/lua/luart.h"

namespace AppFramework::shared_lua_detail {

std::string HandleText(const luart::LuaRef& handle) {
  lua_State* L = handle.state();
  // One stack slot is reserved for the value pushed below; without a state or room for it, the
  // text is "null".
  if (!L || !lua_checkstack(L, 1)) return "null";
  handle.PushTo(L);
  // Lua's own tostring for tables and functions without a __tostring: type name and address.
  char text[64];
  std::snprintf(text, sizeof text, "%s: %p", luaL_typename(L, -1), lua_topointer(L, -1));
  lua_pop(L, 1);
  return text;
}

// A function given to a SharedLuaTable reads "SharedLuaTable.SetValue: a Lua table expected, got a
// Lua function".
void ThrowWrongValue(const char* class_name, const char* expected, const std::any& value) {
  std::string got = "another type";
  if (value.type() == typeid(luart::LuaFunction)) got = "a Lua function";
  else if (value.type() == typeid(luart::LuaTable)) got = "a Lua table";
  else if (const auto* v = std::any_cast<luart::LuaValue>(&value)) got = std::string("a ") + v->type_name();
  throw std::invalid_argument(std::string(class_name) + ".SetValue: " + expected + " expected, got " + got);
}

}  // namespace AppFramework::shared_lua_detail
