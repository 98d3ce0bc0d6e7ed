#pragma once
// What Lua sees of GameManager (module "AppFramework"): GameManager.Instanse,
// OnResourceInited and CaptureScreen(path [, callback]).
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindGameManager(luart::LuaState& state);
}  // namespace AppFramework
