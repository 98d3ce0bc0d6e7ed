#include "core/game_manager_lua.h"

#include <optional>
#include <string>

#include "core/game_manager.h"
#include "platform/engine/files/sandbox.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// The capture replaces the file at once: the path must lie inside the simulated device.
void CaptureScreen(GameManager* manager, std::string path, std::optional<luart::LuaFunction> callback) {
  engine::CheckScriptWritable(path);
  manager->CaptureScreen(path, std::move(callback));
}

}  // namespace

void BindGameManager(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<GameManager, engine::Component>("GameManager")
      .StaticProperty<&GameManager::Instanse>("Instanse")
      .Method<&GameManager::OnResourceInited>("OnResourceInited")
      .Method<&CaptureScreen>("CaptureScreen");
}

}  // namespace AppFramework
