#pragma once
// What Lua sees of the start-up classes: GameBegin and GameManager (module "AppFramework").
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindGameBegin(luart::LuaState& state);
void BindGameManager(luart::LuaState& state);
}  // namespace AppFramework
