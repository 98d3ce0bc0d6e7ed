#pragma once
// The sdk tests' world: an engine with the timer service on "GameManager", a Lua state with
// the sdk bindings, the bridge singleton and a live receiver, the stand-in plugin and ad SDK,
// and the log. The class-wide state of the receiver is reset for every test.
//
// In Lua: seen (a list of texts) and recorder(name), a function that appends
// "name(arg,arg,...)" with each argument shown by show(v): "nil", "true", "s:text",
// "n:number", or "ud:" + tostring(v) for host objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/ad_sdk.h"
#include "platform/device/attribution_plugin.h"
#include "platform/device/java_bridge.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager.h"
#include "resources/timer_manager_lua.h"
#include "sdk/ad_listeners_lua.h"
#include "sdk/apps_flyer_callback_manager.h"
#include "sdk/apps_flyer_client_callback_lua.h"
#include "sdk/apps_flyer_sdk.h"
#include "sdk/apps_flyer_sdk_lua.h"

namespace AppFramework::testing {

inline std::thread::id g_main_thread;
inline bool OnMainThread() { return std::this_thread::get_id() == g_main_thread; }

class SdkTest : public ::testing::Test {
 protected:
  SdkTest() {
    g_main_thread = std::this_thread::get_id();
    device::JavaBridge::Reset();
    AppsFlyerCallbackManager::ResetClassState();
    plugin = std::make_unique<device::AttributionPlugin>();
    timer = engine::CreateGameObject("GameManager")->AddComponent<TimerManager>();
    sdk = AppsFlyerSDK::GetInstance();
    // The singleton's class initialisation made the receiver once per process; a later test's
    // engine gets its own.
    if (!AppsFlyerCallbackManager::Instance())
      engine::CreateGameObject("AppsFlyerCallbackManager")->AddComponent<AppsFlyerCallbackManager>();
    BindAppsFlyerSDK(state);
    BindAppsFlyerClientCallBack(state);
    BindAdListeners(state);
    luart::Module(state, "test").Function<&OnMainThread>("on_main");
    state.DoString(R"(
      seen = {}
      function show(v)
        local t = type(v)
        if t == 'nil' then return 'nil' elseif t == 'boolean' then return tostring(v)
        elseif t == 'string' then return 's:' .. v elseif t == 'number' then return 'n:' .. v end
        return 'ud:' .. tostring(v)
      end
      function recorder(name)
        return function(...)
          local parts = {}
          for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
          seen[#seen + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
        end
      end
    )");
    log.Clear();
    device::JavaBridge::ClearCalls();
  }
  ~SdkTest() override {
    if (plugin) plugin->Flush();
    AppsFlyerCallbackManager::ResetClassState();
  }

  std::string Seen() { return *state.DoString("return table.concat(seen, ' ')")[0].AsString(); }
  luart::LuaFunction Fn(const std::string& name) {
    return state.DoString("return recorder('" + name + "')")[0].AsFunction();
  }
  std::vector<std::string> InfoLines() { return log.Texts(engine::LogLevel::Info); }
  // The information lines written on one thread, in their order.
  std::vector<std::string> InfoLinesOn(std::thread::id thread) {
    std::vector<std::string> out;
    for (const engine::LogLine& line : log.Lines())
      if (line.level == engine::LogLevel::Info && line.thread == thread) out.push_back(line.text);
    return out;
  }
  // Runs `work` on another thread and waits for it.
  template <class F>
  static void OnWorker(F&& work) {
    std::thread t(std::forward<F>(work));
    t.join();
  }

  engine::LogCapture log;
  engine::Engine engine;
  std::unique_ptr<device::AttributionPlugin> plugin;
  TimerManager* timer = nullptr;
  std::shared_ptr<AppsFlyerSDK> sdk;
  luart::LuaState state;
};

}  // namespace AppFramework::testing
