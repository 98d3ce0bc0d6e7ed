#include "platform/device/luaj.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "platform/device/java_bridge.h"
#include "platform/lua/error_boundary.h"

namespace device {
namespace {

constexpr int kErrorArguments = -1;
constexpr int kErrorSignature = -2;
constexpr int kErrorNotFound = -3;
constexpr int kErrorException = -4;

int Failure(lua_State* L, int code, const std::string& message) {
  lua_pushboolean(L, 0);
  lua_pushinteger(L, code);
  lua_pushlstring(L, message.data(), message.size());
  return 3;
}

void PushJava(lua_State* L, const JavaValue& v) {
  switch (v.index()) {
    case 1: lua_pushboolean(L, std::get<bool>(v) ? 1 : 0); break;
    case 2: lua_pushnumber(L, std::get<int32_t>(v)); break;
    case 3: lua_pushnumber(L, std::get<float>(v)); break;
    case 4: {
      const std::string& s = std::get<std::string>(v);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default: lua_pushnil(L);
  }
}

// The Lua value at index as a Java value of type `letter`; false when it does not fit.
bool ToJava(lua_State* L, int index, char letter, JavaValue* out) {
  int t = lua_type(L, index);
  switch (letter) {
    case 'Z':
      if (t != LUA_TBOOLEAN) return false;
      *out = lua_toboolean(L, index) != 0;
      return true;
    case 'I': {
      if (t != LUA_TNUMBER) return false;
      double d = std::trunc(lua_tonumber(L, index));
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
      *out = static_cast<int32_t>(d);
      return true;
    }
    case 'F':
      if (t != LUA_TNUMBER) return false;
      *out = static_cast<float>(lua_tonumber(L, index));
      return true;
    case 'S': {
      if (t != LUA_TSTRING) return false;
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      *out = std::string(s, n);
      return true;
    }
    default:
      return false;
  }
}

// The body of callStaticMethod; it runs inside the error boundary (a C++ exception becomes
// a Lua error once this frame, and every C++ object in it, is gone).
int CallStaticMethodBody(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) throw std::invalid_argument("bad argument #1 to 'callStaticMethod' (string expected)");
  if (lua_type(L, 2) != LUA_TSTRING) throw std::invalid_argument("bad argument #2 to 'callStaticMethod' (string expected)");
  int args_type = lua_type(L, 3);
  if (args_type != LUA_TNONE && args_type != LUA_TNIL && args_type != LUA_TTABLE)
    throw std::invalid_argument("bad argument #3 to 'callStaticMethod' (table expected)");
  int sig_type = lua_type(L, 4);
  if (sig_type != LUA_TNONE && sig_type != LUA_TNIL && sig_type != LUA_TSTRING)
    throw std::invalid_argument("bad argument #4 to 'callStaticMethod' (string expected)");

  std::string class_name = lua_tostring(L, 1);
  for (char& c : class_name)
    if (c == '/') c = '.';
  std::string method = lua_tostring(L, 2);
  int count = args_type == LUA_TTABLE ? static_cast<int>(lua_objlen(L, 3)) : 0;
  if (!lua_checkstack(L, 4)) throw std::runtime_error("Lua stack overflow");

  std::string signature;
  if (sig_type == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 4, &n);
    signature.assign(s, n);
  } else {
    signature = "(";
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 3, i);
      int t = lua_type(L, -1);
      lua_pop(L, 1);
      if (t == LUA_TNUMBER) signature += "F";
      else if (t == LUA_TBOOLEAN) signature += "Z";
      else if (t == LUA_TSTRING) signature += "Ljava/lang/String;";
      else return Failure(L, kErrorArguments, "argument " + std::to_string(i) + " has an unsupported type");
    }
    signature += ")V";
  }

  JavaSignature sig;
  try {
    sig = JavaSignature::Parse(signature);
  } catch (const JavaException& e) {
    return Failure(L, kErrorSignature, e.what());
  }
  if (static_cast<int>(sig.params.size()) != count) {
    return Failure(L, kErrorArguments,
                   signature + " takes " + std::to_string(sig.params.size()) + " arguments, got " +
                       std::to_string(count));
  }
  std::vector<JavaValue> args(count);
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 3, i);
    bool ok = ToJava(L, -1, sig.params[i - 1], &args[i - 1]);
    lua_pop(L, 1);
    if (!ok) return Failure(L, kErrorArguments, "argument " + std::to_string(i) + " does not fit " + signature);
  }

  if (!JavaBridge::HasClass(class_name)) {
    return Failure(L, kErrorNotFound, "java.lang.ClassNotFoundException: " + class_name);
  }
  JavaValue result;
  try {
    result = JavaBridge::CallStatic(class_name, method, signature, args);
  } catch (const JavaException& e) {
    std::string what = e.what();
    bool not_found = what.rfind("java.lang.NoSuchMethodError", 0) == 0 ||
                     what.rfind("java.lang.ClassNotFoundException", 0) == 0;
    return Failure(L, not_found ? kErrorNotFound : kErrorException, what);
  }
  lua_pushboolean(L, 1);
  PushJava(L, result);
  return 2;
}

const luaL_Reg kFunctions[] = {
    {"callStaticMethod", &luart::GuardedRaw<&CallStaticMethodBody>},
    {nullptr, nullptr},
};

}  // namespace
}  // namespace device

extern "C" int luaopen_luaj(lua_State* L) {
  luaL_register(L, "luaj", device::kFunctions);
  lua_pushinteger(L, device::kErrorArguments);
  lua_setfield(L, -2, "ERROR_ARGUMENTS");
  lua_pushinteger(L, device::kErrorSignature);
  lua_setfield(L, -2, "ERROR_SIGNATURE");
  lua_pushinteger(L, device::kErrorNotFound);
  lua_setfield(L, -2, "ERROR_NOT_FOUND");
  lua_pushinteger(L, device::kErrorException);
  lua_setfield(L, -2, "ERROR_EXCEPTION");
  return 1;
}
