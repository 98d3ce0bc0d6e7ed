// A fresh Lua state for the module tests: standard libraries open, closed at the end of the
// test. Snippets run protected; their error text comes back as a string.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "modules/lua_modules.h"

namespace modules_test {

class LuaState {
 public:
  LuaState() : L_(luaL_newstate()) { luaL_openlibs(L_); }
  ~LuaState() { lua_close(L_); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* get() const { return L_; }

  // Calls a module opener the way `require` would (module name as its argument) and drops
  // what it returns. Returns the error text, or "" when it opened.
  std::string open(lua_CFunction opener, const char* name) {
    lua_pushcfunction(L_, opener);
    lua_pushstring(L_, name);
    return finish(lua_pcall(L_, 1, 0, 0));
  }

  // Runs a chunk; returns its error text, or "" when it ran through.
  std::string run(const std::string& code) {
    if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != 0) return finish(1);
    return finish(lua_pcall(L_, 0, 0, 0));
  }

  // Runs a chunk that returns a string and gives that string's bytes; a failure or another
  // result fails the test and gives "".
  std::string bytes(const std::string& code) {
    std::string out;
    if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != 0 || lua_pcall(L_, 0, 1, 0) != 0) {
      ADD_FAILURE() << "chunk failed: " << finish(1) << "\n" << code;
      return out;
    }
    if (lua_type(L_, -1) != LUA_TSTRING) {
      ADD_FAILURE() << "chunk returned " << luaL_typename(L_, -1) << ", not a string\n" << code;
    } else {
      size_t len = 0;
      const char* s = lua_tolstring(L_, -1, &len);
      out.assign(s, len);
    }
    lua_pop(L_, 1);
    return out;
  }

  // Sets a global string that may hold any bytes.
  void setString(const char* name, const std::string& value) {
    lua_pushlstring(L_, value.data(), value.size());
    lua_setglobal(L_, name);
  }

 private:
  std::string finish(int status) {
    if (status == 0) return "";
    const char* msg = lua_tostring(L_, -1);
    std::string text = msg != nullptr ? msg : "(error object is not a string)";
    lua_pop(L_, 1);
    return text.empty() ? "(empty error)" : text;
  }

  lua_State* L_;
};

inline std::string toHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Hex digits (spaces ignored) to bytes.
inline std::string fromHex(const std::string& hex) {
  std::string out;
  int pending = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    if (pending < 0) {
      pending = v;
    } else {
      out += static_cast<char>(pending * 16 + v);
      pending = -1;
    }
  }
  return out;
}

}  // namespace modules_test
