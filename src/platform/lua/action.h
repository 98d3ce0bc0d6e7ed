#pragma once
// Script callback actions: a host-side action without arguments made from a Lua value, for
// parameters of type luart::Action (std::function<void()>).
//
// Accepted: a Lua function, a callable table or userdata (one with a __call metamethod, such
// as an action object), or nil (an empty action). The action holds a handle to the value; it
// calls it with no arguments and drops its results. Once the Lua state has closed, or the
// handle was released, calling it does nothing. A Lua error raised by the call comes back as
// luart::LuaException. Main thread only, as every call into Lua. Include this header wherever
// a bound function takes an Action.
#include <lua.hpp>

#include <functional>

#include "platform/lua/handles.h"
#include "platform/lua/stack.h"

namespace luart {

using Action = std::function<void()>;

template <>
struct Stack<Action> {
  static const char* Name() { return "function"; }
  static bool Is(lua_State* L, int index) {
    int t = lua_type(L, index);
    if (t == LUA_TNONE || t == LUA_TNIL || t == LUA_TFUNCTION) return true;
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) return false;
    if (!luaL_getmetafield(L, index, "__call")) return false;
    lua_pop(L, 1);
    return true;
  }
  static Action Get(lua_State* L, int index) {
    if (lua_type(L, index) <= LUA_TNIL) return {};
    // The call reads nothing of the action once the value runs, so the value may drop the
    // action it was called through (replace the callback that holds it).
    return [fn = LuaFunction(LuaRef(L, index))]() { fn.InvokeHeldIfAlive(); };
  }
};

}  // namespace luart
