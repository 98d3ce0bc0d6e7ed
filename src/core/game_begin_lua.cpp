#include "core/game_begin_lua.h"

#include <string>

#include "core/game_begin.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

bool GetDebugMode(const GameBegin& gb) { return gb.DebugMode; }
void SetDebugMode(GameBegin* gb, bool value) { gb->DebugMode = value; }
bool GetIsOpenUpdate(const GameBegin& gb) { return gb.IsOpenUpdate; }
void SetIsOpenUpdate(GameBegin* gb, bool value) { gb->IsOpenUpdate = value; }
std::string GetConfName(const GameBegin& gb) { return gb.ConfName; }
void SetConfName(GameBegin* gb, std::string value) { gb->ConfName = std::move(value); }

}  // namespace

void BindGameBegin(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<GameBegin, engine::Component>("GameBegin")
      .Method<&GameBegin::setAppConfig>("setAppConfig")
      .StaticMethod<&GameBegin::Init>("Init")
      .Property<&GetDebugMode, &SetDebugMode>("DebugMode")
      .Property<&GetIsOpenUpdate, &SetIsOpenUpdate>("IsOpenUpdate")
      .Property<&GetConfName, &SetConfName>("ConfName")
      .StaticProperty<&GameBegin::AppGameManager>("AppGameManager");
}

}  // namespace AppFramework
