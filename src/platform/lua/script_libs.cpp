// What the standard libraries offer scripts.
//
// LuaJIT's standard libraries are opened, then closed and confined where they reach past
// the game's own folders:
//   - no native code: package.loadlib is removed and the ffi module is not loadable (the
//     script loaders of state.cpp load no C module either);
//   - no other programs: os.execute and io.popen are removed;
//   - files that scripts write or delete stay inside the simulated device (its root folder,
//     engine/sandbox.h): io.open in a writing mode ("w", "a" or "+"), io.output with a
//     file name, os.remove and os.rename (both names) check their paths first and raise
//     "cannot write '<path>': outside the device root" (or another reason) when refused;
//     os.tmpname and io.tmpfile, which create files in the system's temporary folder, are
//     removed. Reads are not confined;
//   - a path holding a NUL byte is an error for every io and os function that takes one, and
//     for require (the library would cut it there and open another file than the one named);
//   - the library functions that call Lua from C (string.gsub with a function, table.sort,
//     table.foreach and foreachi, coroutine.resume and the functions of coroutine.wrap) count
//     as nested calls (nesting.h): recursion through them ends with "C stack overflow"
//     instead of a crash of the native stack;
//   - print writes what the library's does (each argument through tostring, tabs between, a
//     line on standard output) with a NUL byte shown as \0, so the line shows the whole text;
//   - load and loadstring take source text only ("attempt to load a binary chunk"): the VM
//     does not check bytecode, so a crafted binary chunk could crash it. Scripts read through
//     the locator (require, dofile) may still be precompiled.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/base/log.h"
#include "platform/engine/files/sandbox.h"
#include "platform/lua/bind.h"
#include "platform/lua/state_data.h"

namespace luart::detail {
namespace {

// Calls the original function (upvalue 1) with every argument and returns all its results.
int CallOriginal(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Checks the path argument at `index` when it is a string (guarded): false with the message
// pushed when it is refused.
bool PathAllowed(lua_State* L, int index, bool writes) {
  if (lua_type(L, index) != LUA_TSTRING) return true;
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return Guarded(L, [s, n, writes]() -> int {
           const std::string_view path(s, n);
           if (writes) {
             engine::CheckScriptWritable(path);
           } else if (path.find('\0') != std::string_view::npos) {
             throw std::runtime_error("cannot open '" + engine::ShownPath(path) + "': the path holds a NUL byte");
           }
           return 0;
         }) >= 0;
}

int IoOpen(lua_State* L) {
  luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  if (!PathAllowed(L, 1, std::strpbrk(mode, "wa+") != nullptr)) return lua_error(L);
  return CallOriginal(L);
}

int IoOutput(lua_State* L) {  // io.output([file or name]): a name is opened for writing
  if (!PathAllowed(L, 1, true)) return lua_error(L);
  return CallOriginal(L);
}

int ReadsPath(lua_State* L) {  // io.input, io.lines
  if (!PathAllowed(L, 1, false)) return lua_error(L);
  return CallOriginal(L);
}

int OsRemove(lua_State* L) {
  luaL_checkstring(L, 1);
  if (!PathAllowed(L, 1, true)) return lua_error(L);
  return CallOriginal(L);
}

int OsRename(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  if (!PathAllowed(L, 1, true) || !PathAllowed(L, 2, true)) return lua_error(L);
  return CallOriginal(L);
}

// require(name): the library cuts a name at a NUL byte, so such names are refused first.
// The module's chunk is Lua called from here: counted like every host call.
int Require(lua_State* L) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  if (Guarded(L, [name, n]() -> int {
        RefuseNulInName(std::string_view(name, n));
        return 0;
      }) < 0)
    return lua_error(L);
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (CountedPCall(L, 1, 1) != 0) return lua_error(L);
  return 1;
}

// load(chunk [, name [, mode [, env]]]) and loadstring(text [, name]) with mode "t".
int LoadText(lua_State* L) {
  if (lua_gettop(L) < 3) lua_settop(L, 3);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  // A reader function is Lua called from here: counted like every host call.
  if (CountedPCall(L, lua_gettop(L) - 1, LUA_MULTRET) != 0) return lua_error(L);
  return lua_gettop(L);
}

// print(...). The tostring calls are Lua called from here: counted like every host call.
int Print(lua_State* L) {
  const int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, n + 1);
    lua_pushvalue(L, i);
    if (CountedPCall(L, 1, 1) != 0) return lua_error(L);
    if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
  }
  const int r = Guarded(L, [L, n]() -> int {
    std::string line;
    for (int i = 0; i < n; ++i) {
      if (i > 0) line += '\t';
      size_t len = 0;
      const char* s = lua_tolstring(L, n + 2 + i, &len);
      line += engine::ShownText(std::string_view(s, len));
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
  });
  if (r < 0) return lua_error(L);
  return 0;
}

// The original (upvalue 1) called with every argument as a counted nested call (upvalue 2,
// when given, is its weight, nesting.h); its error is re-raised as it is.
int Counted(lua_State* L) {
  const int weight = lua_isnumber(L, lua_upvalueindex(2)) ? static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))) : 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (CountedPCall(L, lua_gettop(L) - 1, LUA_MULTRET, weight) != 0) return lua_error(L);
  return lua_gettop(L);
}

// coroutine.wrap(f): the function it returns, counted.
int CountedWrap(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);  // only checks its argument: raises nothing else
  lua_pushcclosure(L, &Counted, 1);
  return 1;
}

// string.gsub's native frame holds an 8 KiB buffer: it counts for ten levels.
constexpr int kGsubWeight = 10;

// table[name] = fn with the old table[name] as its upvalue (the table on top).
void Wrap(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, -1, name);
  if (lua_isnil(L, -1)) throw std::logic_error(std::string("the standard library has no ") + name);
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
}

void Remove(lua_State* L, const char* name) {
  lua_pushnil(L);
  lua_setfield(L, -2, name);
}

}  // namespace

void InstallScriptLibraries(lua_State* L) {
  lua_getglobal(L, "package");
  Remove(L, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "preload");
  Remove(L, "ffi");
  lua_pop(L, 1);
  lua_getfield(L, -1, "loaded");
  Remove(L, "ffi");
  lua_pop(L, 2);

  lua_getglobal(L, "io");
  Remove(L, "popen");
  Remove(L, "tmpfile");
  Wrap(L, "open", &IoOpen);
  Wrap(L, "output", &IoOutput);
  Wrap(L, "input", &ReadsPath);
  Wrap(L, "lines", &ReadsPath);
  lua_pop(L, 1);

  lua_getglobal(L, "os");
  Remove(L, "execute");
  Remove(L, "tmpname");
  Wrap(L, "remove", &OsRemove);
  Wrap(L, "rename", &OsRename);
  lua_pop(L, 1);

  lua_getglobal(L, "string");
  lua_getfield(L, -1, "gsub");
  lua_pushinteger(L, kGsubWeight);
  lua_pushcclosure(L, &Counted, 2);
  lua_setfield(L, -2, "gsub");
  lua_pop(L, 1);
  lua_getglobal(L, "table");
  Wrap(L, "sort", &Counted);
  Wrap(L, "foreach", &Counted);
  Wrap(L, "foreachi", &Counted);
  lua_pop(L, 1);
  lua_getglobal(L, "coroutine");
  Wrap(L, "resume", &Counted);
  Wrap(L, "wrap", &CountedWrap);
  lua_pop(L, 1);

  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushcfunction(L, &Print);
  lua_setfield(L, -2, "print");
  Wrap(L, "require", &Require);
  Wrap(L, "load", &LoadText);
  lua_getfield(L, -1, "load");  // loadstring is load with a text: the same checked function
  lua_setfield(L, -2, "loadstring");
  lua_pop(L, 1);
}

}  // namespace luart::detail
