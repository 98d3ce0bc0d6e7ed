// The stand-in attribution plugin and ad SDK answer from their own threads.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/ad_sdk.h"
#include "platform/device/attribution_plugin.h"
#include "platform/device/java_bridge.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/native_message.h"

namespace {

using device::AttributionPlugin;
using device::JavaBridge;
using device::JavaValue;

// Collects callbacks together with the thread each one ran on. Add locks because it is called from
// other threads; the tests read the vectors without the mutex, so they first call Flush to let
// queued messages finish.
struct Received {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
  void Add(const std::string& s) {
    std::lock_guard lock(mutex);
    lines.push_back(s);
    threads.push_back(std::this_thread::get_id());
  }
};

// Registers a recording handler for each message name the plugin knows, so a test can compare the
// whole sequence as text. An empty text shows as "()" and a missing one as "(null)".
class AttributionPluginTest : public ::testing::Test {
 protected:
  AttributionPluginTest() {
    engine::NativeMessages::Methods methods;
    // Each handler keeps its own copy of the name, as it is called long after this loop has ended.
    for (const std::string& name : AttributionPlugin::MessageNames())
      methods[name] = [this, name](const std::optional<std::string>& text) { got.Add(name + "(" + text.value_or("null") + ")"); };
    // The registration lasts as long as this object; resetting it takes the callback object away
    // again.
    registration = engine::NativeMessages::Register(AttributionPlugin::kCallbackObject, std::move(methods));
  }
  ~AttributionPluginTest() override { JavaBridge::Reset(); }
  // Members are destroyed in reverse order, so the plugin goes before the registration and this
  // recorder, which its messages use.
  Received got;
  std::unique_ptr<engine::NativeMessages::Registration> registration;
  AttributionPlugin plugin;
  engine::LogCapture log;
};

TEST_F(AttributionPluginTest, CallsAnswerByNamedMessagesFromThePluginThread) {
  const char* kClass = AttributionPlugin::kClassName;
  JavaBridge::CallStatic(kClass, "init", "(Ljava/lang/String;)V", {std::string("1.0.6")});
  JavaBridge::CallStatic(kClass, "showRewardedVideoAd", "(Ljava/lang/String;)V", {std::string("e")});
  // A null Java string has to arrive as a missing text and not as an empty one.
  JavaBridge::CallStatic(kClass, "showInterstitialAd", "(Ljava/lang/String;)V", {device::JavaRef{}});
  JavaBridge::CallStatic(kClass, "showBannerAd", "(I)V", {int32_t{1}});
  EXPECT_TRUE(std::get<bool>(JavaBridge::CallStatic(kClass, "hasRewardedVideoAd", "(Ljava/lang/String;)Z", {std::string("e")})));
  plugin.set_ads_ready(false);
  EXPECT_FALSE(std::get<bool>(JavaBridge::CallStatic(kClass, "hasInterstitialAd", "(Ljava/lang/String;)Z", {std::string("e")})));
  // Set between the two init calls, so the first still reports success and the second reports this
  // reason.
  plugin.set_init_failure("no network");
  JavaBridge::CallStatic(kClass, "init", "(Ljava/lang/String;)V", {std::string("1.0.6")});
  plugin.Flush();
  // One call can cause several messages: the rewarded ad gives start, reward and close, the
  // interstitial show and close. They arrive in the order of the calls.
  EXPECT_EQ(got.lines, (std::vector<std::string>{"onPluginInitSuccess()", "onRewardedVideoAdPlayStart(e)", "onReward(e)",
                                                 "onRewardedVideoAdClosed(e)", "onInterstitialAdShow(null)",
                                                 "onInterstitialAdClose(null)", "onBannerShow(banner)",
                                                 "onPluginInitFailed(no network)"}));
  for (const auto& id : got.threads) EXPECT_EQ(id, plugin.thread());
}

TEST_F(AttributionPluginTest, OnlyTheReceiverMessagesAreSent) {
  // The handler runs within Send, so its line can be checked at once, without Flush.
  EXPECT_TRUE(AttributionPlugin::Send("onStuffTurnChanged", std::string("true")));
  EXPECT_FALSE(AttributionPlugin::Send("onSecretKey", std::string("k")));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "onSecretKey is not a message of the plugin"));
  EXPECT_EQ(got.lines, (std::vector<std::string>{"onStuffTurnChanged(true)"}));
  // With the receiver gone, even a known message name makes Send return false, now with a
  // different warning.
  registration.reset();
  EXPECT_FALSE(AttributionPlugin::Send("onInviteCode", std::string("c")));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SendMessage: no object named AppsFlyerCallbackManager"));
}

// A handler that throws on the plugin's thread is logged there as an exception; the thread
// goes on and delivers the next message.
TEST_F(AttributionPluginTest, AThrowingHandlerIsLoggedAsAnExceptionAndTheThreadGoesOn) {
  engine::NativeMessages::Methods methods;
  methods["onBannerShow"] = [](const std::optional<std::string>&) { throw std::runtime_error("banner boom"); };
  // An int is not a std::exception and has no message, so it takes the path that logs "unknown
  // exception".
  methods["onBannerClose"] = [](const std::optional<std::string>&) { throw 42; };
  methods["onReward"] = [this](const std::optional<std::string>& text) { got.Add("onReward(" + text.value_or("null") + ")"); };
  // The new registration is created before the assignment destroys the old one under the same
  // name. The posts below arrive only if that destruction leaves the new one in place.
  registration = engine::NativeMessages::Register(AttributionPlugin::kCallbackObject, std::move(methods));
  plugin.Post("onBannerShow", std::string("b"));
  plugin.Post("onBannerClose", std::string("b"));
  plugin.Post("onReward", std::string("r"));
  plugin.Flush();
  EXPECT_EQ(got.lines, std::vector<std::string>{"onReward(r)"});
  std::vector<std::string> exceptions;
  // The capture holds lines of other levels too, so only exceptions are compared.
  for (const engine::LogLine& line : log.Lines()) {
    if (line.level != engine::LogLevel::Exception) continue;
    exceptions.push_back(line.text);
    EXPECT_EQ(line.thread, plugin.thread());
  }
  EXPECT_EQ(exceptions, (std::vector<std::string>{"Exception on the attribution plugin's thread: banner boom",
                                                  "Exception on the attribution plugin's thread: unknown exception"}));
}

// ---- the ad SDK ----

struct RecordingNative : device::ads::NativeListener {
  // Each callback becomes one short line with the arguments that matter to the tests; the click
  // and close handlers record just the event.
  Received got;
  void onAdLoaded(const device::ads::Text& id) override { got.Add("loaded " + *id); }
  void onAdLoadFail(const device::ads::Text& id, const device::ads::Text& code, const device::ads::Text& m) override {
    got.Add("fail " + *id + " " + *code + " " + *m);
  }
  void onAdImpressed(const device::ads::Text& id, const device::ads::Info& info) override {
    got.Add("impressed " + info->adunit_id + " " + std::to_string(info->network_firm_id));
  }
  void onAdClicked(const device::ads::Text&, const device::ads::Info&) override { got.Add("clicked"); }
  void onAdVideoStart(const device::ads::Text&) override { got.Add("start"); }
  void onAdVideoEnd(const device::ads::Text&) override { got.Add("end"); }
  void onAdVideoProgress(const device::ads::Text&, int32_t p) override { got.Add("progress " + std::to_string(p)); }
  void onAdCloseButtonClicked(const device::ads::Text&, const device::ads::Info&) override { got.Add("close"); }
};

TEST(AdSdk, LoadAndShowReportToTheListenerOnTheSdkThread) {
  using device::ads::AdKind;
  auto listener = std::make_shared<RecordingNative>();
  // The listener is static and not tied to an SDK object, so it can be set before one exists and
  // has to be cleared at the end for the next test.
  device::ads::AdSdk::SetNativeListener(listener);
  {
    // The inner block ends the SDK's life before the check that Current() is null again.
    device::ads::AdSdk sdk;
    EXPECT_EQ(device::ads::AdSdk::Current(), &sdk);
    // Loads of this unit id fail, while other ids load normally.
    sdk.set_no_fill("empty");
    sdk.Load(AdKind::Native, "u1");
    sdk.Load(AdKind::Native, "empty");
    // Checked before Flush: readiness does not wait for the callbacks to be delivered.
    EXPECT_TRUE(sdk.IsReady(AdKind::Native, "u1"));
    EXPECT_FALSE(sdk.IsReady(AdKind::Native, "empty"));
    sdk.Show(AdKind::Native, "u1");
    sdk.Flush();
    // Showing uses up the loaded ad, so the unit is no longer ready.
    EXPECT_FALSE(sdk.IsReady(AdKind::Native, "u1"));
    EXPECT_EQ(listener->got.lines, (std::vector<std::string>{"loaded u1", "fail empty 4001 no fill", "impressed u1 1",
                                                             "start", "progress 50", "progress 100", "end"}));
    for (const auto& id : listener->got.threads) EXPECT_EQ(id, sdk.thread());
  }
  EXPECT_EQ(device::ads::AdSdk::Current(), nullptr);
  device::ads::AdSdk::SetNativeListener(nullptr);
}

TEST(AdSdk, AListenerThatThrowsIsLoggedAsAnExceptionOnTheSdkThread) {
  using device::ads::AdKind;
  // Overrides the load callback alone; the failure callback still records, which shows whether the
  // SDK's thread survived the throw.
  struct Throwing : RecordingNative {
    void onAdLoaded(const device::ads::Text& id) override { throw std::runtime_error("no room for " + *id); }
  };
  auto listener = std::make_shared<Throwing>();
  device::ads::AdSdk::SetNativeListener(listener);
  // Created before the SDK and destroyed after it, so lines logged while the SDK shuts down are
  // captured as well.
  engine::LogCapture log;
  {
    device::ads::AdSdk sdk;
    sdk.set_no_fill("empty");
    sdk.Load(AdKind::Native, "u1");
    sdk.Load(AdKind::Native, "empty");  // the thread still answers the next load
    sdk.Flush();
    EXPECT_EQ(listener->got.lines, std::vector<std::string>{"fail empty 4001 no fill"});
    ASSERT_EQ(log.Count(engine::LogLevel::Exception), 1u);
    for (const engine::LogLine& line : log.Lines())
      if (line.level == engine::LogLevel::Exception) {
        EXPECT_EQ(line.text, "Exception on the ad SDK's thread: no room for u1");
        EXPECT_EQ(line.thread, sdk.thread());
      }
  }
  device::ads::AdSdk::SetNativeListener(nullptr);
}

TEST(AdSdk, CallbackInformationReadsItsJsonAndSurvivesBadText) {
  device::ads::ATCallbackInfo good(R"({"adsource_id":"s","network_firm_id":7,"publisher_revenue":0.5,"currency":"EUR"})");
  EXPECT_EQ(good.adsource_id, "s");
  EXPECT_EQ(good.network_firm_id, 7);
  EXPECT_DOUBLE_EQ(good.publisher_revenue, 0.5);
  // Text that is not JSON must not throw: it is kept as it came, and the number field stays 0.
  device::ads::ATCallbackInfo bad("{not json");
  EXPECT_EQ(bad.json(), "{not json");
  EXPECT_EQ(bad.network_firm_id, 0);
}

}  // namespace
