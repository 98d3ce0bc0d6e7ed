#pragma once
// Shared set-up of the Lua host tests: a running engine on a simulated device under a fresh
// temporary root, default application constants, the project's binder (woken by a
// NewLuaBinder on a "Boot" object) and a plain "GameManager" object for the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/app_const.h"
#include "base/lua_state_support.h"
#include "core/lua_binder.h"
#include "core/lua_manager.h"
#include "platform/device/java_bridge.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"

namespace lua_host_test {

namespace fs = std::filesystem;

using lua_test::FreshRoot;
using lua_test::WriteFile;

class LuaHostTest : public ::testing::Test {
 protected:
  explicit LuaHostTest(engine::RuntimePlatform platform = engine::RuntimePlatform::AndroidPlayer)
      : root_(FreshRoot()), device_(engine::Device::Make(root_, platform)) {}

  void SetUp() override {
    AppFramework::AppConst::ResetToDefaults();
    engine::TextResources::Clear();
    device::JavaBridge::Reset();
    engine_.CreateGameObject("Boot")->AddComponent<AppFramework::NewLuaBinder>();
  }

  void TearDown() override {
    AppFramework::AppConst::ResetToDefaults();
    engine::TextResources::Clear();
    device::JavaBridge::Reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Adds the host to a new "GameManager" object (it wakes at once).
  AppFramework::LuaManager* AddHost() {
    host_object_ = engine_.CreateGameObject("GameManager");
    return host_object_->AddComponent<AppFramework::LuaManager>();
  }

  // Development mode reading scripts from <root>/GameRes/lua/, as the boot settings set it.
  fs::path UseDebugFolder() {
    fs::path dir = root_ / "GameRes" / "lua";
    fs::create_directories(dir);
    AppFramework::AppConst::DebugMode = true;
    AppFramework::AppConst::DebugLuaDir = dir.string() + "/";
    return dir;
  }

  // Runs a chunk on the host's state and returns its first result as text.
  std::string Eval(AppFramework::LuaManager* host, std::string_view expression) {
    auto results = host->state()->DoString("return tostring(" + std::string(expression) + ")");
    if (results.empty() || !results[0].AsString()) return "<none>";
    return *results[0].AsString();
  }

  // Runs a chunk that must fail and returns the Lua error message.
  std::string ErrorOf(AppFramework::LuaManager* host, std::string_view chunk) {
    try {
      host->state()->DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    ADD_FAILURE() << "no error from: " << chunk;
    return {};
  }

  fs::path root_;
  std::shared_ptr<engine::Device> device_;
  engine::Device::Scope device_scope_{device_};
  engine::Engine engine_;
  engine::LogCapture log_;
  engine::GameObject* host_object_ = nullptr;
};

}  // namespace lua_host_test
