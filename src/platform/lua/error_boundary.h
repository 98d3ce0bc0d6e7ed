#pragma once
// The error boundary between C++ and Lua, for every C function handed to Lua: the runtime's
// bindings (bind.h), the Lua C modules and the Java bridge's `luaj`. Header-only, and needing
// nothing but LuaJIT and the standard library, so any layer can include it.
//
// Guarded counts the call as a nested one (nesting.h: past the limit it raises "C stack
// overflow" without running the body), then runs the C++ body; a C++ exception is caught, its message pushed, the body's frames
// (and every C++ object in them) are gone, and only then does the thin outer function call
// lua_error, from a frame that holds no C++ object. So no Lua error ever skips a C++
// destructor, on whatever unwinding the Lua library uses. A LuaException raises its message()
// (the original Lua text, not wrapped twice). A Lua error unwinding through a body (LuaJIT on
// x86-64 raises errors as foreign exceptions) is never swallowed: it is re-thrown as is.
//
//   int EncodeBody(lua_State* L);                     // may throw
//   int Encode(lua_State* L) { return luart::GuardedRaw<&EncodeBody>(L); }
#include <lua.hpp>

#include <exception>
#include <string>

#include "platform/lua/exception.h"
#include "platform/lua/nesting.h"

namespace luart {

// Runs body() and returns its result; when it throws a C++ exception, pushes the message and
// returns -1. Lua errors pass through untouched.
template <class F>
int Guarded(lua_State* L, F&& body) {
  // Counted as a nested call (nesting.h): past the limit the body does not run.
  detail::NestedCall nested;
  if (!nested.ok()) [[unlikely]] {
    lua_pushliteral(L, "C stack overflow");
    return -1;
  }
  try {
    return body();
  } catch (const LuaException& e) {
    lua_pushlstring(L, e.message().data(), e.message().size());
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    // A foreign exception is a Lua error on its way to its protected call: let it go on.
    if (!std::current_exception()) throw;
    lua_pushliteral(L, "unknown C++ exception");
  }
  return -1;
}

// Raises the message Guarded left (n < 0), or returns n: call it as the last step of the thin
// outer function, whose frame holds no C++ object.
inline int RaiseIfFailed(lua_State* L, int n) { return n < 0 ? lua_error(L) : n; }

// A raw lua_CFunction inside the error boundary.
template <lua_CFunction F>
int GuardedRaw(lua_State* L) {
  return RaiseIfFailed(L, Guarded(L, [L]() -> int { return F(L); }));
}

}  // namespace luart
