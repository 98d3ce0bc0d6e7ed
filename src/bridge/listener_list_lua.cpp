/*
 * Turns Lua's event + fn and event - fn into small tagged tables and applies them to a
 * ListenerList. PushEvent makes an event table that holds its list's name and no pointer to the
 * list; the event metatable's operators build a change table from it. ApplyChange checks the
 * change's metatable and name before it touches the list, so nothing is added or removed until the
 * change is assigned.
 */
#include "bridge/listener_list_lua.h"

#include <stdexcept>

namespace Extends::lua_detail {
namespace {

const char kEventMeta[] = "Extends.ListenerEvent";
const char kChangeMeta[] = "Extends.ListenerChange";

// event + fn / event - fn: { list = name, add = true|false, fn = fn }
int MakeChange(lua_State* L, bool add) {
  // Lua passes operands in the order written, so fn + event also arrives here, with the function
  // first, and is refused.
  if (!lua_istable(L, 1)) return luaL_error(L, "an event must come first: event %s fn", add ? "+" : "-");
  if (lua_type(L, 2) != LUA_TFUNCTION) {
    lua_getfield(L, 1, "list");
    return luaL_error(L, "only a function can be %s %s", add ? "added to" : "removed from", lua_tostring(L, -1));
  }
  lua_newtable(L);
  lua_getfield(L, 1, "list");
  lua_setfield(L, -2, "list");
  lua_pushboolean(L, add);
  lua_setfield(L, -2, "add");
  lua_pushvalue(L, 2);
  lua_setfield(L, -2, "fn");
  luaL_getmetatable(L, kChangeMeta);
  lua_setmetatable(L, -2);
  return 1;
}
int Add(lua_State* L) { return MakeChange(L, true); }
int Sub(lua_State* L) { return MakeChange(L, false); }

void EnsureMetatables(lua_State* L) {
  if (luaL_newmetatable(L, kEventMeta)) {
    lua_pushcfunction(L, &Add);
    lua_setfield(L, -2, "__add");
    lua_pushcfunction(L, &Sub);
    lua_setfield(L, -2, "__sub");
  }
  lua_pop(L, 1);
  // The change metatable gets no operators here: its identity in the registry is the tag
  // ApplyChange compares.
  luaL_newmetatable(L, kChangeMeta);
  lua_pop(L, 1);
}

}  // namespace

void PushEvent(lua_State* L, const char* name) {
  EnsureMetatables(L);
  lua_newtable(L);
  lua_pushstring(L, name ? name : "");
  lua_setfield(L, -2, "list");
  luaL_getmetatable(L, kEventMeta);
  lua_setmetatable(L, -2);
}

void ApplyChange(lua_State* L, int index, const char* name, ListenerList& list) {
  std::string list_name = name ? name : "";
  auto refuse = [&] {
    throw std::invalid_argument(list_name + " is an event: assign " + list_name + " + fn or " + list_name + " - fn");
  };
  // lua_getmetatable pushes nothing when it returns 0, so the stack is level on this way out.
  if (!lua_istable(L, index) || !lua_getmetatable(L, index)) refuse();
  luaL_getmetatable(L, kChangeMeta);
  bool is_change = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  if (!is_change) refuse();
  lua_getfield(L, index, "list");
  // Lists are matched by name: a change built from another member's event fails here before any
  // listener is touched.
  bool same = lua_isstring(L, -1) && list_name == lua_tostring(L, -1);
  lua_pop(L, 1);
  if (!same) refuse();
  lua_getfield(L, index, "add");
  bool add = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  lua_getfield(L, index, "fn");
  luart::LuaFunction fn(L, -1);
  lua_pop(L, 1);
  if (add) list.AddLua(std::move(fn));
  else list.RemoveLua(std::move(fn));
}

}  // namespace Extends::lua_detail
