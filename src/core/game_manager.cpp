/*
 * Starts the scripts, captures the screen for them and shuts them down, all from one manager
 * component. OnResourceInited needs an existing LuaManager and prepares it before Main runs. A
 * capture is a coroutine spread over frames, so it may finish after the scripts have closed.
 */
#include "core/game_manager.h"

#include <algorithm>
#include <filesystem>

#include "base/file_util.h"
#include "core/lua_manager.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/lua/luart.h"

namespace fs = std::filesystem;

namespace AppFramework {

void GameManager::Awake() {
  ManagerSingleton::Awake();
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
}

void GameManager::OnResourceInited() {
  LuaManager* lua = LuaManager::Instanse();
  if (!lua) throw std::runtime_error("the scripts cannot start: there is no LuaManager");
  try {
    lua->InitStart();
    lua->DoFile("Main");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the script Main failed: ") + e.what());
  }
}

void GameManager::CaptureScreen(const std::string& fullpath, std::optional<luart::LuaFunction> luafunc) {
  StartCoroutine(ScreenCaptureTask(fullpath, std::move(luafunc)));
}

// The path and the callback are taken by value because the coroutine outlives the call that
// started it.
engine::Task GameManager::ScreenCaptureTask(std::string fullpath, std::optional<luart::LuaFunction> luafunc) {
  std::error_code ignored;
  // An old file goes first, so a file found here later is from this capture; a missing one is no
  // error.
  fs::remove(fullpath, ignored);
  co_await engine::EndOfFrame{};
  std::unique_ptr<engine::Texture2D> texture = engine::ScreenCapture::ReadPixels();
  co_await engine::NextFrame{};
  // "a.JPG" gives ".jpg" and so JPEG, while "a.jpeg" gives PNG.
  const std::string extension = engine::AsciiLower(fs::path(fullpath).extension().string());
  try {
    std::vector<uint8_t> bytes = extension == ".jpg" ? engine::ScreenCapture::EncodeToJPG(*texture)
                                                     : engine::ScreenCapture::EncodeToPNG(*texture);
    WriteFileAtomic(fullpath, bytes);
  } catch (const std::exception& e) {
    engine::Log::Error("CaptureScreen " + fullpath + " failed: " + e.what());
    co_return;
  }
  // The Lua state may have closed during the two waits. The callback is reached only once the file
  // is written, and is released even when it throws.
  if (luafunc && luafunc->IsAlive()) {
    try {
      luafunc->Call();
    } catch (const std::exception& e) {
      engine::Log::Error("the CaptureScreen callback failed: " + std::string(e.what()));
    }
    luafunc->Dispose();
  }
}

void GameManager::OnDestroy() {
  // LuaManager may already be gone, in which case there is nothing to close.
  if (LuaManager* lua = LuaManager::Instanse()) lua->Close();
  engine::Log::Info("~GameManager was destroyed");
  engine::Device::Current().UnloadUnusedAssets();
  ManagerSingleton::OnDestroy();
}

}  // namespace AppFramework
