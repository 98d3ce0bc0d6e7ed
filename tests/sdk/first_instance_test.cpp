// The bridge singleton's first GetInstance in a process: the class initialisation's lines and
// the receiver's scene object. (ctest runs each test in a process of its own; run alone in a
// process that made the singleton already, they are skipped.)
#include <gtest/gtest.h>

#include <thread>

#include "platform/device/java_bridge.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/native_message.h"
#include "platform/engine/objects/engine.h"
#include "sdk/apps_flyer_callback_manager.h"
#include "sdk/apps_flyer_sdk.h"

namespace AppFramework {
namespace {

int CountObjects(engine::Engine& e, const std::string& name) {
  int n = 0;
  for (engine::GameObject* o : e.RootObjects()) n += o->name() == name;
  return n;
}

TEST(BridgeFirstInstance, WritesTheClassInitialisationLinesAndMakesOneReceiverObject) {
  if (AppsFlyerSDK::IsCreated()) GTEST_SKIP() << "the singleton exists in this process";
  engine::Engine engine;
  engine::LogCapture log;
  EXPECT_FALSE(AppsFlyerSDK::IsCreated());  // IsCreated does not make it
  auto sdk = AppsFlyerSDK::GetInstance();
  EXPECT_TRUE(AppsFlyerSDK::IsCreated());
  EXPECT_EQ(AppsFlyerSDK::GetInstance(), sdk);
#if GH_SDK_EDITOR
  std::vector<std::string> expected = {"InitCallbackManager", "PluginSDK-version-1.0.6"};
#else
  std::vector<std::string> expected = {"static AppsFlyerAndroid", "InitCallbackManager", "PluginSDK-version-1.0.6",
                                       "static AppsFlyerAndroid success"};
#endif
  EXPECT_EQ(log.Texts(engine::LogLevel::Info), expected);
  EXPECT_EQ(CountObjects(engine, "AppsFlyerCallbackManager"), 1);
  ASSERT_NE(AppsFlyerCallbackManager::Instance(), nullptr);
  EXPECT_EQ(AppsFlyerCallbackManager::Instance()->gameObject()->name(), "AppsFlyerCallbackManager");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST(BridgeFirstInstance, AReceiverAlreadyInTheSceneStaysTheReceiverAndIsWarnedAbout) {
  if (AppsFlyerSDK::IsCreated()) GTEST_SKIP() << "the singleton exists in this process";
  engine::Engine engine;
  AppsFlyerCallbackManager* placed = engine::CreateGameObject("Placed")->AddComponent<AppsFlyerCallbackManager>();
  engine::LogCapture log;
  AppsFlyerSDK::GetInstance();
  EXPECT_EQ(AppsFlyerCallbackManager::Instance(), placed);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            std::vector<std::string>{"It looks like you have the AppsFlyerCallbackManager on a GameObject in your scene. "
                                     "Please remove the script from your scene."});
  EXPECT_EQ(CountObjects(engine, "AppsFlyerCallbackManager"), 1);  // the new object stays
}

// Before the bridge exists a receiver reports nothing: no error line, and no switch (making the
// bridge from the plugin's thread would build scene objects there); the switch is still held.
TEST(BridgeFirstInstance, BeforeTheBridgeExistsNothingIsReportedBack) {
  if (AppsFlyerSDK::IsCreated()) GTEST_SKIP() << "the singleton exists in this process";
  engine::Engine engine;
  engine::CreateGameObject("AppsFlyerCallbackManager")->AddComponent<AppsFlyerCallbackManager>();
  device::JavaBridge::ClearCalls();
  engine::Log::Error("an error before the bridge");
  std::thread plugin([] { engine::NativeMessages::Send("AppsFlyerCallbackManager", "onStuffTurnChanged", std::string("true")); });
  plugin.join();
  EXPECT_FALSE(AppsFlyerSDK::IsCreated());
  EXPECT_TRUE(device::JavaBridge::Calls().empty());
  EXPECT_TRUE(AppsFlyerCallbackManager::pendingClientState().switch_value);
  EXPECT_TRUE(AppsFlyerCallbackManager::pendingClientState().switch_pending);
}

}  // namespace
}  // namespace AppFramework
