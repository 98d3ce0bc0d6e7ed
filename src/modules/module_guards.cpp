// Guards around the number arguments of Debian's LPeg (1.0.2) and LuaSocket (3.1.0) cores.
//
// Both libraries convert some number arguments to C ints without checking their range, so a
// script can crash or hang the host with one call. Rather than change the libraries, the
// openers below open them as they are and then replace the affected functions of the module
// tables (and of their classes' method tables) by checking C closures that raise a Lua error
// for a bad number and otherwise call the original function with the same arguments.
// lua_modules.h lists the limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "modules/lua_modules.h"
#include "platform/lua/nesting.h"

namespace {

// ---- LPeg

// What an argument of an LPeg function is, for the check.
enum : char {
  kAny = '.',      // not checked
  kPattern = 'p',  // converted to a pattern: a number n is the pattern of |n| characters
  kCount = 'n',    // the repetition count of patt^n
};

// An LPeg match keeps about 3 KiB of capture and backtrack stacks in its native frame.
constexpr int kNestedCallWeight = 4;

// Calls the original (upvalue 1) with every argument in protected mode and returns all its
// results, re-raising its error as it is. Protected, so that the error passes no frame of
// this file on its way out; counted as a nested call (platform/lua/nesting.h), since LPeg
// calls Lua functions (captures) from inside a match.
int CallOriginal(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (luart::detail::CountedPCall(L, lua_gettop(L) - 1, LUA_MULTRET, kNestedCallWeight) != 0) return lua_error(L);
  return lua_gettop(L);
}

// The argument at `index` as an integer in [-limit, limit], or an error.
int64_t CheckedInteger(lua_State* L, int index, const char* name, double limit) {
  const double value = lua_tonumber(L, index);
  if (!(std::fabs(value) <= limit)) {  // NaN fails too
    luaL_error(L, "bad argument #%d to '%s' (number out of range: at most %.0f in magnitude)", index, name, limit);
  }
  return static_cast<int64_t>(value);
}

// The number of tree nodes of an LPeg pattern, from above: the userdata holds a small header
// and one 8-byte node per tree node.
int64_t PatternNodesAtMost(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TUSERDATA) return static_cast<int64_t>(lua_objlen(L, index) / 8) + 1;
  if (lua_type(L, index) == LUA_TNUMBER) return 2 * std::abs(static_cast<long long>(lua_tonumber(L, index))) + 1;
  return 1;  // strings, booleans, functions: a node or two; a table (grammar) is checked by LPeg
}

// Upvalues: 1 the original function, 2 the argument kinds (a string, one letter per argument
// position, kAny past its end), 3 the name for messages.
int GuardedLpeg(lua_State* L) {
  size_t nkinds = 0;
  const char* kinds = lua_tolstring(L, lua_upvalueindex(2), &nkinds);
  const char* name = lua_tostring(L, lua_upvalueindex(3));
  const int top = lua_gettop(L);
  for (int i = 1; i <= top && static_cast<size_t>(i) <= nkinds; ++i) {
    const char kind = kinds[i - 1];
    if (kind == kPattern && lua_type(L, i) == LUA_TNUMBER) {
      CheckedInteger(L, i, name, kLpegMaxPatternNumber);
    } else if (kind == kCount) {
      const int64_t n = CheckedInteger(L, i, name, kLpegMaxPatternNumber);
      // patt^n builds about (|n| + 1) * (nodes + 3) nodes: LPeg's int arithmetic overflows
      // long before the userdata is refused.
      const int64_t nodes = (std::abs(static_cast<long long>(n)) + 1) * (PatternNodesAtMost(L, 1) + 3);
      if (nodes > kLpegMaxPatternNodes) {
        luaL_error(L, "bad argument #%d to '%s' (the repeated pattern would be too large)", i, name);
      }
    }
  }
  return CallOriginal(L);
}

// Replaces table[name] (the table at `table`) by its guarded form, when it is a C function.
void GuardLpegField(lua_State* L, int table, const char* name, const char* kinds) {
  lua_getfield(L, table, name);
  if (!lua_iscfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, kinds);
  lua_pushstring(L, name);
  lua_pushcclosure(L, &GuardedLpeg, 3);
  lua_setfield(L, table, name);
}

// ---- LuaSocket

double CheckedNumber(lua_State* L, int index, const char* name) {
  const double value = luaL_checknumber(L, index);
  if (std::isnan(value)) luaL_error(L, "bad argument #%d to '%s' (number expected, got NaN)", index, name);
  return value;
}

// socket.skip(d, ...): d must be a count of arguments, 0 or more.
int SocketSkip(lua_State* L) {
  const double d = CheckedNumber(L, 1, "skip");
  if (d < 0 || d > INT32_MAX) luaL_error(L, "bad argument #1 to 'skip' (number out of range: 0 to 2147483647)");
  return CallOriginal(L);
}

// socket.sleep(s): a finite time of at most kSocketMaxWaitSeconds (negative: no wait).
int SocketSleep(lua_State* L) {
  const double s = CheckedNumber(L, 1, "sleep");
  if (s > kSocketMaxWaitSeconds) {
    luaL_error(L, "bad argument #1 to 'sleep' (at most %d seconds)", static_cast<int>(kSocketMaxWaitSeconds));
  }
  return CallOriginal(L);
}

// True for nil or a table without entries (the socket sets of select).
bool EmptyOrNil(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return true;
  if (!lua_istable(L, index)) return false;
  lua_pushnil(L);
  if (lua_next(L, index) == 0) return true;
  lua_pop(L, 2);
  return false;
}

// socket.select(recvt, sendt [, timeout]): the timeout is not NaN, and with no socket to wait
// for (nothing could end the wait) it is finite and at most kSocketMaxWaitSeconds.
int SocketSelect(lua_State* L) {
  const bool timed = !lua_isnoneornil(L, 3);
  const double timeout = timed ? CheckedNumber(L, 3, "select") : -1;
  if (EmptyOrNil(L, 1) && EmptyOrNil(L, 2) && (timeout < 0 || timeout > kSocketMaxWaitSeconds)) {
    luaL_error(L, "bad argument #3 to 'select' (with no socket the wait must be 0 to %d seconds)",
               static_cast<int>(kSocketMaxWaitSeconds));
  }
  return CallOriginal(L);
}

// sock:settimeout(t [, mode]): t is not NaN.
int SocketSetTimeout(lua_State* L) {
  if (!lua_isnoneornil(L, 2)) CheckedNumber(L, 2, "settimeout");
  return CallOriginal(L);
}

// sock:setfd(fd) would let a script make a socket object of any descriptor of the host, which
// its close() then closes.
int SocketSetFd(lua_State* L) { return luaL_error(L, "setfd is not available to scripts"); }

void GuardField(lua_State* L, int table, const char* name, lua_CFunction guard) {
  lua_getfield(L, table, name);
  if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == guard) {  // missing, or guarded already
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, guard, 1);
  lua_setfield(L, table, name);
}

// The socket classes' methods live in the __index table of each class's metatable.
void GuardSocketClasses(lua_State* L) {
  static const char* const kClasses[] = {"tcp{master}", "tcp{client}", "tcp{server}", "udp{unconnected}",
                                         "udp{connected}"};
  for (const char* cls : kClasses) {
    luaL_getmetatable(L, cls);
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, "__index");
      if (lua_istable(L, -1)) {
        const int methods = lua_gettop(L);
        GuardField(L, methods, "settimeout", &SocketSetTimeout);
        GuardField(L, methods, "setfd", &SocketSetFd);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace

int luaopen_lpeg_guarded(lua_State* L) {
  luaopen_lpeg(L);
  const int module = lua_gettop(L);
  for (const char* name : {"P", "B", "C", "Cs", "Ct", "Cg", "Cmt", "Cf", "match"}) {
    GuardLpegField(L, module, name, "p");
  }
  // The operators of patterns: either operand of + - * may be a number.
  luaL_getmetatable(L, "lpeg-pattern");
  if (lua_istable(L, -1)) {
    const int meta = lua_gettop(L);
    for (const char* name : {"__add", "__sub", "__mul"}) GuardLpegField(L, meta, name, "pp");
    for (const char* name : {"__div", "__unm", "__len"}) GuardLpegField(L, meta, name, "p");
    GuardLpegField(L, meta, "__pow", "pn");
  }
  lua_settop(L, module);
  return 1;
}

int luaopen_socket_core_guarded(lua_State* L) {
  luaopen_socket_core(L);
  const int module = lua_gettop(L);
  GuardField(L, module, "skip", &SocketSkip);
  GuardField(L, module, "sleep", &SocketSleep);
  GuardField(L, module, "select", &SocketSelect);
  GuardSocketClasses(L);
  lua_settop(L, module);
  return 1;
}
