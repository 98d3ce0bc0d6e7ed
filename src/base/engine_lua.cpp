#include "base/engine_lua.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/log.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/described.h"
#include "platform/lua/luart.h"

namespace AppFramework {

namespace {

using engine::Component;
using engine::GameObject;
using engine::Transform;

void DestroyObject(engine::Object* object, std::optional<float> delay) { engine::Destroy(object, delay.value_or(0)); }
void DestroyObjectImmediate(engine::Object* object) { engine::DestroyImmediate(object); }

GameObject* NewGameObject(std::optional<std::string> name) {
  return engine::CreateGameObject(name.value_or("New Game Object"));
}

void SetParentKeepWorld(Transform* self, Transform* parent) { self->SetParent(parent); }

// The text tostring gives for the value at index 1 (metamethods honoured).
std::string LogText(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, 1) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(L, 1);  // a copy: tolstring would turn a number into a string in place
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      std::string text(s, n);
      lua_pop(L, 1);
      return text;
    }
    default:
      if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        std::string text(s, n);
        lua_pop(L, 1);
        return text;
      }
      return luaL_typename(L, 1);
  }
}
int DebugLog(lua_State* L) {
  engine::Log::Info(LogText(L));
  return 0;
}
int DebugLogWarning(lua_State* L) {
  engine::Log::Warning(LogText(L));
  return 0;
}
int DebugLogError(lua_State* L) {
  engine::Log::Error(LogText(L));
  return 0;
}

struct Debug {};
struct ApplicationClass {};
void QuitApplication(std::optional<int> exit_code) { engine::Application::Quit(exit_code.value_or(0)); }

}  // namespace

void BindEngineBasics(luart::LuaState& state) {
  // Every engine class's properties and methods, as the class table describes them.
  luart::BindDescribedClasses(state, engine::EngineClasses(), luart::kEngineModule);

  // What the table's no-or-one-argument methods cannot say: optional arguments, overloads,
  // raw Lua values.
  luart::Module engine_module(state, luart::kEngineModule);
  engine_module.Class<engine::Object>("Object")
      .StaticMethod<&DestroyObject>("Destroy")
      .StaticMethod<&DestroyObjectImmediate>("DestroyImmediate");
  engine_module.Class<GameObject>("GameObject").StaticMethod<&NewGameObject>("New");
  engine_module.Class<Transform, Component>("Transform")
      .Method<&SetParentKeepWorld, &Transform::SetParent>("SetParent");

  engine_module.Class<Debug>("Debug")
      .RawStaticMethod<&DebugLog>("Log")
      .RawStaticMethod<&DebugLogWarning>("LogWarning")
      .RawStaticMethod<&DebugLogError>("LogError");

  // Application.Quit([exitCode]): ends the run after the current frame.
  engine_module.Class<ApplicationClass>("Application").StaticMethod<&QuitApplication>("Quit");
}

}  // namespace AppFramework
