#pragma once
// What Lua sees of GameBegin (module "AppFramework"): setAppConfig, GameBegin.Init, the
// settings DebugMode, IsOpenUpdate, ConfName and the static AppGameManager.
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindGameBegin(luart::LuaState& state);
}  // namespace AppFramework
