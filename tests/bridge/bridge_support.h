#pragma once
// Shared set-up of the bridge tests: a running engine, a Lua state bound with the classes of
// the bridge and the folders below it (BindBridgeClasses), a small screen, and the log lines
// captured.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "bridge/bridge_classes.h"
#include "bridge/camera_ext_lua.h"
#include "bridge/event_forwarders_lua.h"
#include "bridge/followers_lua.h"
#include "bridge/game_event_lua.h"
#include "bridge/helpers_lua.h"
#include "bridge/lua_task_lua.h"
#include "bridge/refer_game_objects_lua.h"
#include "bridge/scene_object_extensions_lua.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/resources_lua_support.h"

namespace bridge_test {

// The classes scripts see of the bridge and the folders below it, in the binder's order
// (src/core/lua_binder.cpp).
inline void BindBridgeClasses(luart::LuaState& state) {
  lua_test::BindResourcesClasses(state);
  AppFramework::BindLuaTasks(state);
  AppFramework::BindGameEvent(state);
  AppFramework::BindReferGameObjects(state);
  AppFramework::BindDictionaryExt(state);
  AppFramework::BindTalkingDataGAExt(state);
  AppFramework::BindCameraExt(state);
  Extends::BindEventForwarders(state);
  Extends::BindFollowers(state);
  AppFramework::BindSceneObjectExtensions(state);
}

class BridgeTest : public ::testing::Test {
 public:
  BridgeTest() {
    engine::Screen::SetResolution(100, 200);
    AppFramework::BridgeClasses();  // the described methods that animation events call
    BindBridgeClasses(state_);
    listener_ = engine::Log::AddListener([this](const engine::LogLine& line) {
      std::lock_guard lock(mutex_);
      if (line.level != engine::LogLevel::Info) lines_.push_back(line.text);
    });
  }
  ~BridgeTest() override {
    engine::Log::RemoveListener(listener_);
    engine::Screen::ResetToDefaults();
  }

  // Runs `chunk` as a function of one argument, `obj`.
  void Run(engine::Object* obj, const std::string& chunk) {
    auto fn = state_.DoString("return function(obj) " + chunk + "\nend")[0].AsFunction();
    fn.Call(obj);
  }
  std::string Eval(const std::string& expression) {
    auto r = state_.DoString("return tostring(" + expression + ")");
    return r.empty() || !r[0].AsString() ? "" : *r[0].AsString();
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void ClearLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  bool Logged(const std::string& part) {
    for (const auto& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  engine::Engine engine_;
  luart::LuaState state_;
  int listener_ = 0;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace bridge_test
