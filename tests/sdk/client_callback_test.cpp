// The client callbacks of the platform plugin reach Lua on the main thread, through the timer
// service, one update after they arrive.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager.h"
#include "sdk/apps_flyer_callback_manager.h"
#include "sdk/apps_flyer_client_callback.h"

namespace AppFramework {
namespace {

class ClientCallBackTest : public ::testing::Test {
 protected:
  ClientCallBackTest() {
    engine::CreateGameObject("GameManager")->AddComponent<TimerManager>();
    client = AppsFlyerClientCallBack::getAppsFlyerClientCallBack();
    state.DoString("seen = {}");
    client->OnStuffTurnChanged_Lua =
        state.DoString("return function(open) seen[#seen + 1] = tostring(open) end")[0].AsFunction();
    client->OnInviteCode_Lua =
        state.DoString("return function(code) seen[#seen + 1] = 'code ' .. code end")[0].AsFunction();
  }
  ~ClientCallBackTest() override {
    client->OnStuffTurnChanged_Lua = luart::LuaFunction();
    client->OnInviteCode_Lua = luart::LuaFunction();
    client->StuffTurnIsOpen = false;
  }
  std::string Seen() { return *state.DoString("return table.concat(seen, ',')")[0].AsString(); }

  engine::Engine engine;
  luart::LuaState state;
  std::shared_ptr<AppsFlyerClientCallBack> client;
  engine::LogCapture log;
};

TEST_F(ClientCallBackTest, TheSingletonIsMadeOnceAndRegisteredWithTheBridge) {
  EXPECT_EQ(AppsFlyerClientCallBack::getAppsFlyerClientCallBack(), client);
  EXPECT_EQ(AppsFlyerCallbackManager::AppsFlyerClientListener(), client);
}

TEST_F(ClientCallBackTest, CallbacksFromAnotherThreadReachLuaInTheNextTimerUpdate) {
  std::thread sdk([&] {
    client->onStuffTurnChanged(true);
    client->onInviteCode("ABC");
  });
  sdk.join();
  EXPECT_TRUE(client->StuffTurnIsOpen);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "onStuffTurnChanged :True"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "onInviteCode :ABC"));
  EXPECT_EQ(Seen(), "");  // not before the timer service's update
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "true,code ABC");
  EXPECT_EQ(client->inviteCode, "");  // the code goes to Lua only
}

TEST_F(ClientCallBackTest, WithoutALuaFunctionOnlyTheLogLineRemains) {
  client->OnStuffTurnChanged_Lua = luart::LuaFunction();
  client->onStuffTurnChanged(false);
  engine.Step(0.02f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "onStuffTurnChanged :False"));
  EXPECT_FALSE(client->StuffTurnIsOpen);
  EXPECT_EQ(Seen(), "");
}

}  // namespace
}  // namespace AppFramework
