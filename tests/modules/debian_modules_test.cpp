// Debian's statically linked Lua modules open against LuaJIT and work. LuaSocket's socket and
// mime archives both carry the same helper object; linking and using both proves that the
// duplicate does not clash.
#include <gtest/gtest.h>

#include <string>

#include "modules/module_test_state.h"

namespace {

using modules_test::LuaState;

// Stores a module opener's result under `name` in package.loaded, as the host does for cjson.
void storeLoaded(lua_State* L, lua_CFunction opener, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushcfunction(L, opener);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void preload(lua_State* L, lua_CFunction opener, const char* name) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, opener);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

TEST(DebianModules, OpenAndWork) {
  LuaState lua;
  lua_State* L = lua.get();
  ASSERT_EQ(lua.open(luaopen_lpeg, "lpeg"), "");
  ASSERT_EQ(lua.open(luaopen_bit, "bit"), "");
  storeLoaded(L, luaopen_cjson, "cjson");
  storeLoaded(L, luaopen_cjson_safe, "cjson.safe");
  preload(L, luaopen_socket_core, "socket.core");
  preload(L, luaopen_mime_core, "mime.core");

  EXPECT_EQ(lua.run(R"(
      local cjson = require('cjson')
      assert(cjson.encode({1, 2, 3}) == '[1,2,3]')
      local t = cjson.decode('{"a":[1,true,null],"b":"x"}')
      assert(t.a[1] == 1 and t.a[2] == true and t.a[3] == cjson.null and t.b == 'x')
      assert(not pcall(cjson.decode, '{bad'))
      local safe = require('cjson.safe')
      local v, err = safe.decode('{bad')
      assert(v == nil and type(err) == 'string')
  )"),
            "");
  EXPECT_EQ(lua.run(R"(
      local word = lpeg.C(lpeg.R('az') ^ 1)
      assert(lpeg.match(word, 'hello world') == 'hello')
      assert(lpeg.match(lpeg.P('x'), 'abc') == nil)
  )"),
            "");
  EXPECT_EQ(lua.run(R"(
      assert(bit.band(0xff, 0x0f) == 15 and bit.bxor(5, 3) == 6 and bit.lshift(1, 4) == 16)
      assert(bit.tohex(255) == '000000ff')
  )"),
            "");
  EXPECT_EQ(lua.run(R"(
      local socket = require('socket.core')
      assert(type(socket.gettime()) == 'number' and tostring(socket._VERSION):find('LuaSocket'))
      local mime = require('mime.core')
      assert(mime.b64('abc') == 'YWJj' and mime.unb64('YWJj') == 'abc')
  )"),
            "");
}

}  // namespace
