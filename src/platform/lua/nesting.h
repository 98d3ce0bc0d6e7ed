#pragma once
// The count of nested native calls between Lua and the host, on one thread (its native stack).
//
// Every host function that Lua calls may call back into Lua, and each such round trip takes
// native stack that the VM does not see. The runtime counts the host functions under way on
// the thread (NestedCall, in every function the runtime hands to Lua); past
// kMaxNestedHostCalls a further one raises the Lua error "C stack overflow" instead of
// running, like the VM's own limit. C functions of the runtime and of the linked modules that
// call Lua themselves go through CountedPCall. Header-only and free of the rest of the
// runtime, so that the module guards (src/modules) count their calls too.
#include <lua.hpp>

namespace luart {

// How many host functions called from Lua may be under way at once on one thread.
inline constexpr int kMaxNestedHostCalls = 200;

namespace detail {

// The host functions under way on this thread (the native stack is the thread's).
inline thread_local int nested_host_calls = 0;

// Counts one host function for as long as it lives; ok() is false past the limit. A function
// whose native frame is much larger than a host call's (about 1 KiB) counts for more levels:
// string.gsub keeps an 8 KiB buffer on the stack, an LPeg match about 3 KiB.
class NestedCall {
 public:
  explicit NestedCall(int weight = 1) noexcept
      : weight_(weight), ok_((nested_host_calls += weight) <= kMaxNestedHostCalls) {}
  ~NestedCall() { nested_host_calls -= weight_; }
  NestedCall(const NestedCall&) = delete;
  NestedCall& operator=(const NestedCall&) = delete;
  bool ok() const { return ok_; }

 private:
  int weight_;
  bool ok_;
};

// lua_pcall counted as `weight` nested host calls, for raw C functions that call Lua
// themselves: pushes "C stack overflow" and returns LUA_ERRRUN past the limit (nothing is
// called then). The caller re-raises an error with lua_error, after the count is back.
inline int CountedPCall(lua_State* L, int nargs, int nresults, int weight = 1) {
  NestedCall nested(weight);
  if (!nested.ok()) {
    lua_pushliteral(L, "C stack overflow");
    return LUA_ERRRUN;
  }
  return lua_pcall(L, nargs, nresults, 0);
}

}  // namespace detail
}  // namespace luart
