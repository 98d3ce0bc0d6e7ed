#pragma once
// GameManager: the last of the managers (a ManagerSingleton: Instanse() reads null once it
// is destroyed). It keeps the screen awake, starts the script "Main",
// captures the screen into an image file for the scripts, and closes the Lua state when it goes.
#include <optional>
#include <string>

#include "base/manager_singleton.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"
#include "platform/lua/handles.h"

namespace AppFramework {

class GameManager : public ManagerSingleton<GameManager> {
 public:
  // Starts the Lua host (search paths, state, looper) and runs the script "Main". A failure
  // throws std::runtime_error: from Lua it is a Lua error; the boot's own call reports it to
  // the application as fatal (the game cannot run without it).
  void OnResourceInited();

  // Writes the next drawn frame to `fullpath` (JPEG when the extension is ".jpg" in any case,
  // PNG otherwise), then calls `luafunc` (when given and its state is alive) and releases it.
  void CaptureScreen(const std::string& fullpath, std::optional<luart::LuaFunction> luafunc);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Task ScreenCaptureTask(std::string fullpath, std::optional<luart::LuaFunction> luafunc);
};

}  // namespace AppFramework
