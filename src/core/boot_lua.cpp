/*
 * Registers two engine components in the Lua module "AppFramework", each through its own call on
 * the Lua state it is given. Plain fields of GameBegin reach scripts through the small getter and
 * setter functions here, while most methods are bound directly by member pointer.
 */
#include "core/boot_lua.h"

#include <optional>
#include <string>

#include "core/game_begin.h"
#include "core/game_manager.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

bool GetDebugMode(const GameBegin& gb) { return gb.DebugMode; }
void SetDebugMode(GameBegin* gb, bool value) { gb->DebugMode = value; }
bool GetIsOpenUpdate(const GameBegin& gb) { return gb.IsOpenUpdate; }
void SetIsOpenUpdate(GameBegin* gb, bool value) { gb->IsOpenUpdate = value; }
std::string GetConfName(const GameBegin& gb) { return gb.ConfName; }
// Takes the string by value and moves it into the field, so the setter itself makes no further
// copy.
void SetConfName(GameBegin* gb, std::string value) { gb->ConfName = std::move(value); }

// A free function bound as a method: its first parameter receives the object the script calls it
// on. The callback is optional, and an empty one is passed on as it is.
void CaptureScreen(GameManager* manager, std::string path, std::optional<luart::LuaFunction> callback) {
  manager->CaptureScreen(path, std::move(callback));
}

}  // namespace

void BindGameBegin(luart::LuaState& state) {
  // Scripts depend on the quoted names, not the C++ ones: changing a string here breaks the
  // scripts that use it.
  luart::Module(state, "AppFramework")
      .Class<GameBegin, engine::Component>("GameBegin")
      .Method<&GameBegin::setAppConfig>("setAppConfig")
      .StaticMethod<&GameBegin::Init>("Init")
      .Property<&GetDebugMode, &SetDebugMode>("DebugMode")
      .Property<&GetIsOpenUpdate, &SetIsOpenUpdate>("IsOpenUpdate")
      .Property<&GetConfName, &SetConfName>("ConfName")
      .StaticProperty<&GameBegin::AppGameManager>("AppGameManager");
}

void BindGameManager(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<GameManager, engine::Component>("GameManager")
      .StaticProperty<&GameManager::Instanse>("Instanse")
      .Method<&GameManager::OnResourceInited>("OnResourceInited")
      .Method<&CaptureScreen>("CaptureScreen");
}

}  // namespace AppFramework
