#pragma once
// Lua states for the tests of the folders below the Lua host (src/core), which may not use the
// host or its binder. A test binds the classes of its own folder and of the folders below it,
// in the binder's order (src/core/lua_binder.cpp): BindBaseClasses here, the others beside the
// tests of their folders. LuaStateTest runs such a state as the host runs its own: started,
// with the scripts' folder on its search path and its frame events driven by a looper on a
// "GameManager" object, on a simulated device under a fresh temporary root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_const.h"
#include "base/app_const_lua.h"
#include "base/engine_lua.h"
#include "base/engine_tween_lua.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"

namespace lua_test {

namespace fs = std::filesystem;

using BindFunction = void (*)(luart::LuaState& state);

// The engine's classes and the application constants (src/base).
inline void BindBaseClasses(luart::LuaState& state) {
  AppFramework::BindEngineBasics(state);
  AppFramework::BindTweens(state);
  AppFramework::BindAppConst(state);
}

inline fs::path FreshRoot() {
  std::random_device rd;
  fs::path root = fs::temp_directory_path() / ("gh-luastate-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(root);
  return fs::canonical(root);
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class LuaStateTest : public ::testing::Test {
 protected:
  explicit LuaStateTest(BindFunction bind, engine::RuntimePlatform platform = engine::RuntimePlatform::AndroidPlayer)
      : bind_(bind), root_(FreshRoot()), device_(engine::Device::Make(root_, platform)) {}

  void SetUp() override {
    AppFramework::AppConst::ResetToDefaults();
    engine::TextResources::Clear();
  }

  void TearDown() override {
    AppFramework::AppConst::ResetToDefaults();
    engine::TextResources::Clear();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A new state, bound and started, reading scripts from ScriptFolder(); the looper of the
  // "GameManager" object (made the first time) drives its frame events from then on. An
  // earlier state stays open until the test ends.
  luart::LuaState& StartState() {
    if (!host_object_) host_object_ = engine_.CreateGameObject("GameManager");
    auto state = std::make_unique<luart::LuaState>();
    bind_(*state);
    fs::create_directories(ScriptFolder());
    state->AddSearchPath(ScriptFolder().string());
    state->Start();
    auto* looper = host_object_->GetComponent<luart::LuaLooper>();
    if (!looper) looper = host_object_->AddComponent<luart::LuaLooper>();
    looper->set_luaState(state.get());
    states_.push_back(std::move(state));
    state_ = states_.back().get();
    return *state_;
  }

  fs::path ScriptFolder() const { return root_ / "GameRes" / "lua"; }

  void Run(std::string_view chunk) { state_->DoString(chunk); }

  // Runs a chunk and returns its first result as text.
  std::string Eval(std::string_view expression) {
    auto results = state_->DoString("return tostring(" + std::string(expression) + ")");
    if (results.empty() || !results[0].AsString()) return "<none>";
    return *results[0].AsString();
  }

  // Runs a chunk that must fail and returns the Lua error message.
  std::string ErrorOf(std::string_view chunk) {
    try {
      state_->DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    ADD_FAILURE() << "no error from: " << chunk;
    return {};
  }

  BindFunction bind_;
  fs::path root_;
  std::shared_ptr<engine::Device> device_;
  engine::Device::Scope device_scope_{device_};
  // Declared before the engine, so the states outlive the objects holding their handles.
  std::vector<std::unique_ptr<luart::LuaState>> states_;
  luart::LuaState* state_ = nullptr;
  engine::Engine engine_;
  engine::LogCapture log_;
  engine::GameObject* host_object_ = nullptr;
};

}  // namespace lua_test
