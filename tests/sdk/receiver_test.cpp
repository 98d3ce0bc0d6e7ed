// The receiver of the plugin's messages: client values held for a late listener, ad and init
// messages passed on, error lines reported back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "platform/engine/objects/scene_manager.h"
#include "platform/engine/objects/scene_reader.h"
#include "sdk/apps_flyer_client_callback.h"
#include "sdk/sdk_classes.h"
#include "sdk_support.h"

namespace AppFramework::testing {
namespace {

using Receiver = AppsFlyerCallbackManager;

struct RecordingClient : ClientListener {
  std::mutex mutex;
  std::vector<std::string> got;
  void onStuffTurnChanged(bool open) override {
    std::lock_guard lock(mutex);
    got.push_back(open ? "switch true" : "switch false");
  }
  void onInviteCode(const OptionalText& code) override {
    std::lock_guard lock(mutex);
    got.push_back("code " + code.value_or("nil"));
  }
};

class ReceiverTest : public SdkTest {
 protected:
  // What the receiver reported back to the plugin: the status events and error reports, in
  // the form of the variant (Java calls on the device, log lines in the editor).
  std::vector<std::string> Reports() {
    std::vector<std::string> out;
#if GH_SDK_EDITOR
    for (const std::string& line : InfoLines())
      if (line.rfind("LogEventStatus", 0) == 0 || line.rfind("ReportError", 0) == 0) out.push_back(line);
#else
    for (const auto& c : device::JavaBridge::Calls()) {
      if (c.method != "logEventStatus" && c.method != "reportError") continue;
      std::string s = c.method;
      for (const auto& a : c.args) s += " [" + std::get<std::string>(a) + "]";
      out.push_back(s);
    }
#endif
    return out;
  }
  static std::string Status(const char* value) {
#if GH_SDK_EDITOR
    return std::string("LogEventStatus name: PayPal_turn_on value: ") + value;
#else
    return std::string("logEventStatus [PayPal_turn_on] [") + value + "]";
#endif
  }
  static std::string Report(const std::string& message, const char* title) {
#if GH_SDK_EDITOR
    return "ReportError msg: " + message + " title: " + title;
#else
    (void)title;  // the device passes the message only
    return "reportError [" + message + "]";
#endif
  }
  static void Send(const char* message, const OptionalText& text) {
    OnWorker([&] { device::AttributionPlugin::Send(message, text); });
  }
};

TEST_F(ReceiverTest, TheSwitchIsTrueOnlyForTrueInAnyCaseAndIsReportedBack) {
  auto client = std::make_shared<AppsFlyerClientCallBack>();
  Receiver::SetAppsFlyerClientListener(client);
  struct Case {
    const char* text;
    bool open;
  } cases[] = {{"TRUE", true}, {"1", false}, {"True", true}, {"yes", false}, {"true", true}, {"false", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log.Clear();
    device::JavaBridge::ClearCalls();
    Send("onStuffTurnChanged", std::string(c.text));
    EXPECT_EQ(client->StuffTurnIsOpen.load(), c.open);
    EXPECT_EQ(InfoLines().front(), std::string("[AppsFlyerCallbackManager]  onStuffTurnChanged...") + c.text);
    EXPECT_EQ(Reports(), std::vector<std::string>{Status(c.open ? "1" : "0")});
  }
}

TEST_F(ReceiverTest, ValuesWithoutAListenerAreReplayedToEveryRegistration) {
  Send("onStuffTurnChanged", std::string("true"));
  Send("onInviteCode", std::string("INV"));
  EXPECT_EQ(Reports(), std::vector<std::string>{Status("1")});  // reported without a listener too
  auto first = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(first);
  EXPECT_EQ(first->got, (std::vector<std::string>{"switch true", "code INV"}));  // switch first
  auto second = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(second);
  EXPECT_EQ(second->got, (std::vector<std::string>{"switch true", "code INV"}));
  // A message while a listener is set reaches it and clears its pending flag.
  Send("onInviteCode", std::nullopt);
  EXPECT_EQ(second->got.back(), "code nil");
  auto third = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(third);
  EXPECT_EQ(third->got, std::vector<std::string>{"switch true"});
  Receiver::SetAppsFlyerClientListener(nullptr);
  EXPECT_EQ(Receiver::AppsFlyerClientListener(), nullptr);
}

TEST_F(ReceiverTest, TheClientCallbackSingletonGetsTheHeldSwitchButItsLuaCallIsDropped) {
  Send("onStuffTurnChanged", std::string("True"));
  auto client = std::make_shared<AppsFlyerClientCallBack>();
  sdk->SetClientListener(client);  // as getAppsFlyerClientCallBack does for the singleton
#if GH_SDK_EDITOR
  EXPECT_FALSE(client->StuffTurnIsOpen);  // the editor variant does not replay
#else
  EXPECT_TRUE(client->StuffTurnIsOpen);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "onStuffTurnChanged :True"));
  EXPECT_EQ(timer->timerCount(), 0u);  // no Lua function yet: nothing relayed
#endif
}

TEST_F(ReceiverTest, ASwitchMessageWithoutTextLogsAnErrorAndChangesNothing) {
  auto client = std::make_shared<RecordingClient>();
  Send("onStuffTurnChanged", std::string("true"));
  Receiver::SetAppsFlyerClientListener(client);
  log.Clear();
  device::JavaBridge::ClearCalls();
  Send("onStuffTurnChanged", std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[AppsFlyerCallbackManager]  onStuffTurnChanged..."));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "onStuffTurnChanged without a text"));
  EXPECT_EQ(client->got, std::vector<std::string>{"switch true"});  // only the replay
  EXPECT_TRUE(Receiver::pendingClientState().switch_value);
  // Nothing reported but the error line itself.
  for (const std::string& r : Reports()) EXPECT_EQ(r.find("PayPal_turn_on"), std::string::npos) << r;
}

TEST_F(ReceiverTest, InitMessagesCallTheStoredCallbacks) {
  std::vector<std::string> got;
  Send("onPluginInitFailed", std::string("x"));  // no callback: only the log line
  EXPECT_TRUE(log.Contains("[AppsFlyerCallbackManager]  onPluginInitFailed...x"));
  Receiver::SetInitCallbacks([&](std::shared_ptr<InitSuccessResult> r) { got.push_back(r ? "ok" : "null"); },
                             [&](std::shared_ptr<InitFailedResult> r) {
                               got.push_back(std::to_string(r->code) + " " + r->message.value_or("nil"));
                             });
  Send("onPluginInitSuccess", std::string("ignored"));
  Send("onPluginInitFailed", std::string("no network"));
  Send("onPluginInitFailed", std::nullopt);
  EXPECT_EQ(got, (std::vector<std::string>{"ok", "100 no network", "100 nil"}));
}

TEST_F(ReceiverTest, AdMessagesGoToTheirListenerOrAreDroppedAfterTheLine) {
  struct Banner : BannerAdListener {
    std::vector<std::string> got;
    void onBannerShow(const OptionalText& t) override { got.push_back("show " + t.value_or("nil")); }
    void onBannerClicked(const OptionalText& t) override { got.push_back("clicked " + t.value_or("nil")); }
    void onBannerClose(const OptionalText& t) override { got.push_back("close " + t.value_or("nil")); }
  };
  Send("onBannerShow", std::string("lost"));
  auto banner = std::make_shared<Banner>();
  sdk->SetBannerAdListener(banner);
  Send("onBannerShow", std::string("a"));
  Send("onBannerClicked", std::nullopt);
  Send("onBannerClose", std::string("c"));
  Send("onRewardedVideoAdPlayStart", std::string("no listener"));
  EXPECT_EQ(banner->got, (std::vector<std::string>{"show a", "clicked nil", "close c"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Info), 5u);
  EXPECT_TRUE(log.Contains("[AppsFlyerCallbackManager]  onRewardedVideoAdPlayStart...no listener"));
  // A name that is not one of the plugin's messages is dropped with a warning.
  Send("onSomethingElse", std::string("x"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "onSomethingElse is not a message of the plugin"));
}

TEST_F(ReceiverTest, ErrorAndExceptionLinesAreReportedOthersAreNot) {
  engine::Log::Warning("just a warning");
  engine::Log::Info("just information");
  OnWorker([] { engine::Log::Write(engine::LogLevel::Error, "c", "s"); });
  engine::Log::Write(engine::LogLevel::Exception, "boom", "at Main:3");
  EXPECT_EQ(Reports(), (std::vector<std::string>{Report("ERROR: c\ns|->EndReportError", "ERROR"),
                                                 Report("EXCEPTION: boom\nat Main:3|->EndReportError", "EXCEPTION")}));
}

// A listener that throws on an SDK's thread ends its callback there; the thread logs the
// exception, and the hook reports that line to the plugin.
TEST_F(ReceiverTest, AListenerThrowingOnAnSdkThreadIsReportedAsAnException) {
  struct Banner : BannerAdListener {
    void onBannerShow(const OptionalText&) override { throw std::runtime_error("banner boom"); }
    void onBannerClicked(const OptionalText&) override {}
    void onBannerClose(const OptionalText&) override {}
  };
  struct Native : device::ads::NativeListener {
    using Text = device::ads::Text;
    using Info = device::ads::Info;
    void onAdLoaded(const Text& id) override { throw std::runtime_error("native boom " + id.value_or("")); }
    void onAdLoadFail(const Text&, const Text&, const Text&) override {}
    void onAdImpressed(const Text&, const Info&) override {}
    void onAdClicked(const Text&, const Info&) override {}
    void onAdVideoStart(const Text&) override {}
    void onAdVideoEnd(const Text&) override {}
    void onAdVideoProgress(const Text&, int32_t) override {}
    void onAdCloseButtonClicked(const Text&, const Info&) override {}
  };
  sdk->SetBannerAdListener(std::make_shared<Banner>());
  plugin->Post("onBannerShow", std::string("b"));
  plugin->Flush();
  device::ads::AdSdk::SetNativeListener(std::make_shared<Native>());
  {
    device::ads::AdSdk ads;
    ads.Load(device::ads::AdKind::Native, "u1");
    ads.Flush();
  }
  device::ads::AdSdk::SetNativeListener(nullptr);
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{
                Report("EXCEPTION: Exception on the attribution plugin's thread: banner boom\n|->EndReportError",
                       "EXCEPTION"),
                Report("EXCEPTION: Exception on the ad SDK's thread: native boom u1\n|->EndReportError", "EXCEPTION")}));
}

#if !GH_SDK_EDITOR
TEST_F(ReceiverTest, AFailingReportDoesNotComeBackToTheHook) {
  device::JavaBridge::InjectFailure(AppsFlyerAndroid::kJavaClass, "reportError", "java.lang.RuntimeException: down", -1);
  engine::Log::Error("first");
  EXPECT_EQ(Reports().size(), 1u);  // tried once; its warning is not reported in its turn
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "an error report did not reach the plugin"));
  device::JavaBridge::ClearFailures();
}
#endif

TEST_F(ReceiverTest, ASecondReceiverRemovesItselfAndTheFirstKeepsEverything) {
  Receiver* first = Receiver::Instance();
  engine::GameObject* other = engine::CreateGameObject("Elsewhere");
  other->AddComponent<Receiver>();
  engine.Step(0.0f);
  EXPECT_EQ(Receiver::Instance(), first);
  EXPECT_EQ(other->GetComponent<Receiver>(), nullptr);  // the component went, not its object
  engine::Log::Error("once");
  EXPECT_EQ(Reports().size(), 1u);  // reported by the first receiver only
  auto client = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(client);
  Send("onInviteCode", std::string("k"));
  EXPECT_EQ(client->got, std::vector<std::string>{"code k"});
}

TEST_F(ReceiverTest, ClassStateOutlivesTheReceiver) {
  auto client = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(client);
  engine::DestroyImmediate(Receiver::Instance()->gameObject());
  EXPECT_EQ(Receiver::Instance(), nullptr);
  Send("onInviteCode", std::string("lost"));  // nobody takes the message now
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SendMessage: no object named AppsFlyerCallbackManager"));
  engine::Log::Error("not reported without a receiver");
  EXPECT_TRUE(Reports().empty());
  engine::CreateGameObject("AppsFlyerCallbackManager")->AddComponent<Receiver>();
  Send("onInviteCode", std::string("k"));
  EXPECT_EQ(client->got, std::vector<std::string>{"code k"});
}

// A scene file may place the receiver: the object it names takes the messages (its methods
// come from the class's description), a Java null arriving as none.
TEST_F(ReceiverTest, AReceiverPlacedByASceneFileTakesTheMessages) {
  engine::DestroyImmediate(Receiver::Instance()->gameObject());
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(SdkClasses());
  engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [{"name": "AppsFlyerCallbackManager",
      "components": [{"type": "AppsFlyerCallbackManager"}]}]})"),
                                      "boot.json");
  ASSERT_NE(Receiver::Instance(), nullptr);
  auto client = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(client);
  Send("onInviteCode", std::string("k"));
  Send("onInviteCode", std::nullopt);
  EXPECT_EQ(client->got, (std::vector<std::string>{"code k", "code nil"}));
}

// The plugin addresses the receiver's object for the whole run: a scene load that replaces the
// open scene keeps it, and Init, the messages and the error reports go on through it.
TEST_F(ReceiverTest, TheReceiverAndItsObjectSurviveASceneLoad) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("receiver-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Level.json") << R"({"objects": [{"name": "LevelObj"}]})";
  engine::SceneManager::SetSceneFolder(folder);
  Receiver* first = Receiver::Instance();
  ASSERT_NE(first, nullptr);
  engine::GameObject* object = first->gameObject();
  engine::Handle<engine::GameObject> replaced(engine::CreateGameObject("Replaced"));
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
  engine.Step(0.02f);
  engine::SceneManager::SetSceneFolder({});
  std::filesystem::remove_all(folder);
  ASSERT_NE(engine::GameObject::Find("LevelObj"), nullptr);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Receiver::Instance(), first);
  EXPECT_EQ(engine::GameObject::Find("AppsFlyerCallbackManager"), object);

  std::vector<std::string> got;
  sdk->Init([&](std::shared_ptr<InitSuccessResult>) { got.push_back("init ok"); },
            [&](std::shared_ptr<InitFailedResult>) { got.push_back("init failed"); });
  plugin->Flush();
  auto client = std::make_shared<RecordingClient>();
  Receiver::SetAppsFlyerClientListener(client);
  Send("onInviteCode", std::string("k"));
  EXPECT_EQ(got, std::vector<std::string>{"init ok"});
  EXPECT_EQ(client->got, std::vector<std::string>{"code k"});
  engine::Log::Error("after the load");
  EXPECT_EQ(Reports(), std::vector<std::string>{Report("ERROR: after the load\n|->EndReportError", "ERROR")});
}

// A message arriving while a listener registers reaches it once: the listener sees the
// replayed code (if any) and then every later one, in order, none twice and none missing.
TEST_F(ReceiverTest, MessagesDuringARegistrationAreNeitherLostNorDoubledThread) {
  for (int round = 0; round < 20; ++round) {
    Receiver::ResetClassState();
    auto client = std::make_shared<RecordingClient>();
    constexpr int kCodes = 300;
    std::thread sender([] {
      for (int i = 0; i < kCodes; ++i) Receiver::onInviteCode(std::to_string(i));
    });
    for (int spin = 0; spin < round * 50; ++spin) std::this_thread::yield();
    Receiver::SetAppsFlyerClientListener(client);
    sender.join();
    std::lock_guard lock(client->mutex);
    ASSERT_FALSE(client->got.empty());
    int first = std::stoi(client->got.front().substr(5));
    for (size_t i = 0; i < client->got.size(); ++i) ASSERT_EQ(client->got[i], "code " + std::to_string(first + static_cast<int>(i)));
    EXPECT_EQ(client->got.back(), "code " + std::to_string(kCodes - 1));
  }
}

}  // namespace
}  // namespace AppFramework::testing
