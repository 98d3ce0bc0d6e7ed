#pragma once
// luaj: the Lua face of the Java bridge (java_bridge.h), opened into the Lua state on Android.
//
// `luaopen_luaj` sets the global `luaj` (also package.loaded.luaj) and returns it:
//
//   luaj.callStaticMethod(className, methodName [, args [, sig]])
//       -> true, result            (result is nil for a void method)
//       -> false, code, message    when the call could not be made or the method failed
//
//   className   the Java class, dots between packages ("org.cocos2dx.lib.Cocos2dxLuaJavaBridge")
//   args        an array table of the arguments (nil or missing: none)
//   sig         the JNI signature, e.g. "(Ljava/lang/String;I)V"; when missing it is derived
//               from the arguments (number: F, boolean: Z, string: Ljava/lang/String;) with a
//               void result. An I parameter takes a number and cuts it toward zero; it must
//               lie in the int range.
//   code        luaj.ERROR_ARGUMENTS (-1)   an argument that the signature does not take
//               luaj.ERROR_SIGNATURE (-2)   a signature that does not parse
//               luaj.ERROR_NOT_FOUND (-3)   no such class, or no such method and signature
//               luaj.ERROR_EXCEPTION (-4)   the Java method threw
//
// A className or methodName that is not a string, or args that are not a table, raise a Lua
// error. Main-thread use, like the Lua state.
#include <lua.hpp>

extern "C" int luaopen_luaj(lua_State* L);
