/*
 * Registers LuaManager with the script module. CallFunction alone goes through a hand-written Lua
 * C function, since its argument count varies; the other methods are bound directly.
 */
#include "core/lua_manager_lua.h"

#include <optional>
#include <string>
#include <vector>

#include "core/lua_manager.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// mgr:CallFunction(name, ...): the host method takes any number of Lua values after the name.
int CallFunctionFromLua(lua_State* L) {
  // The type is tested before the value is fetched, so a wrong or missing self ends in the same
  // argument error as a name that is not a string. A number is refused as a name too.
  LuaManager* manager = luart::Stack<LuaManager*>::Is(L, 1) ? luart::Stack<LuaManager*>::Get(L, 1) : nullptr;
  if (!manager || lua_type(L, 2) != LUA_TSTRING) luart::ThrowInvalidArguments(L);
  std::string name = luart::Stack<std::string>::Get(L, 2);
  std::vector<luart::LuaValue> args;
  const int top = lua_gettop(L);
  // For mgr:CallFunction("f", 1, 2) top is 4: two slots are reserved and indexes 3 and 4 are read.
  args.reserve(top > 2 ? top - 2 : 0);
  for (int i = 3; i <= top; ++i) args.push_back(luart::LuaValue::FromStack(L, i));
  std::optional<std::vector<luart::LuaValue>> results = manager->CallFunction(name, args);
  if (!lua_checkstack(L, 2)) throw std::runtime_error("Lua stack overflow");
  luart::Push(L, results);
  return 1;
}

}  // namespace

void BindLuaManager(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<LuaManager, engine::Component>("LuaManager")
      .StaticProperty<&LuaManager::Instanse>("Instanse")
      .Method<&LuaManager::InitStart>("InitStart")
      .Method<&LuaManager::DoFile>("DoFile")
      .RawMethod<&CallFunctionFromLua>("CallFunction")
      .Method<&LuaManager::LuaGC>("LuaGC")
      .Method<&LuaManager::Close>("Close");
}

}  // namespace AppFramework
