// The ad SDK's listeners: every callback writes its line, then reaches the Lua function of its
// property on the main thread in the next timer update, with its arguments converted.
#include <gtest/gtest.h>

#include <functional>

#include "sdk/ad_listeners.h"
#include "sdk_support.h"

namespace AppFramework::testing {
namespace {

using device::ads::Info;
using device::ads::Text;

// A table drives most of these tests: each row fires one listener callback and gives the Lua
// property, the exact log line and the arguments that must result. The fixture hands a listener to
// Lua, where a recorder function is put in its property; the callback is then fired on a worker
// thread, and the call shows up in Lua only after the engine has stepped. The remaining tests
// cover absent values, the type check on assignment and a run driven by the SDK object itself. The
// listeners are held by shared pointers, so Lua and the test work on the same objects.
struct Listeners {
  std::shared_ptr<ATCallbackListener> rewarded = std::make_shared<ATCallbackListener>();
  std::shared_ptr<InterstitalCallback> interstitial = std::make_shared<InterstitalCallback>();
  std::shared_ptr<BannerCallback> banner = std::make_shared<BannerCallback>();
  std::shared_ptr<ATNativeCallbackListener> native = std::make_shared<ATNativeCallbackListener>();
};

// The property name alone does not identify a row, because OnAdLoadFail_Lua exists on both the
// banner and the native listener. Hence the separate kind.
struct Case {
  const char* property;  // the Lua property, on the listener `kind`
  const char* kind;      // "rewarded", "interstitial", "banner", "native"
  // Gets the listeners as a parameter, so the table can be built without a fixture. Rows whose
  // callback has no information argument ignore the second one.
  std::function<void(Listeners&, const Info&)> fire;
  const char* line;  // the exact log line
  // Written in the recorder's notation: "s:" marks a text and "n:" a number. The word "info" is a
  // short form that Expected replaces with kInfo.
  const char* args;  // what the Lua function receives
};

const Text P = std::string("p1");
// The error code is a text for the SDK as well, so Lua receives "s:42" and not a number.
const Text C = std::string("42");
const Text M = std::string("oops");
constexpr const char* kInfo = "ud:ATSDK.ATCallbackInfo";

// The log lines are spelled out, since their punctuation follows no common rule: the load failure
// reads "onAdLoadFail : : p1" for the banner but "onAdLoadFail------:p1" for the native listener.
// A new callback needs its own row here, and the loops below then cover it.
std::vector<Case> Cases() {
  return {
      {"OnRewardedVideoAdLoaded_Lua", "rewarded", [](Listeners& l, const Info&) { l.rewarded->onRewardedVideoAdLoaded(P); },
       "Developer onRewardedVideoAdLoaded------", "s:p1"},
      {"OnRewardedVideoAdLoadFail_Lua", "rewarded", [](Listeners& l, const Info&) { l.rewarded->onRewardedVideoAdLoadFail(P, C, M); },
       "Developer onRewardedVideoAdLoadFail------:code42--message:oops", "s:p1,s:42,s:oops"},
      {"OnRewardedVideoAdPlayStart_Lua", "rewarded", [](Listeners& l, const Info& i) { l.rewarded->onRewardedVideoAdPlayStart(P, i); },
       "Developer onRewardedVideoAdPlayStart------", "s:p1,info"},
      {"OnRewardedVideoAdPlayEnd_Lua", "rewarded", [](Listeners& l, const Info& i) { l.rewarded->onRewardedVideoAdPlayEnd(P, i); },
       "Developer onRewardedVideoAdPlayEnd------", "s:p1,info"},
      {"OnRewardedVideoAdPlayFail_Lua", "rewarded", [](Listeners& l, const Info&) { l.rewarded->onRewardedVideoAdPlayFail(P, C, M); },
       "Developer onRewardedVideoAdPlayFail------code:42---message:oops", "s:p1,s:42,s:oops"},
      {"OnRewardedVideoAdPlayClosed_Lua", "rewarded",
       [](Listeners& l, const Info& i) { l.rewarded->onRewardedVideoAdPlayClosed(P, false, i); },
       "Developer onRewardedVideoAdPlayClosed------isReward:False", "s:p1,false,info"},
      {"OnRewardedVideoAdPlayClicked_Lua", "rewarded",
       [](Listeners& l, const Info& i) { l.rewarded->onRewardedVideoAdPlayClicked(P, i); },
       "Developer onRewardVideoAdPlayClicked------", "s:p1,info"},
      {"OnReward_Lua", "rewarded", [](Listeners& l, const Info& i) { l.rewarded->onReward(P, i); }, "Developer onReward------",
       "s:p1,info"},

      {"OnInterstitialAdLoad_Lua", "interstitial", [](Listeners& l, const Info&) { l.interstitial->onInterstitialAdLoad(P); },
       "Developer callback onInterstitialAdLoad :p1", "s:p1"},
      {"OnInterstitialAdLoadFail_Lua", "interstitial",
       [](Listeners& l, const Info&) { l.interstitial->onInterstitialAdLoadFail(P, C, M); },
       "Developer callback onInterstitialAdLoadFail :p1--code:42--msg:oops", "s:p1,s:42,s:oops"},
      {"OnInterstitialAdShow_Lua", "interstitial", [](Listeners& l, const Info& i) { l.interstitial->onInterstitialAdShow(P, i); },
       "Developer callback onInterstitialAdShow :p1", "s:p1,info"},
      {"OnInterstitialAdFailedToShow_Lua", "interstitial",
       [](Listeners& l, const Info&) { l.interstitial->onInterstitialAdFailedToShow(P); },
       "Developer callback onInterstitialAdFailedToShow :p1", "s:p1"},
      {"OnInterstitialAdClose_Lua", "interstitial", [](Listeners& l, const Info& i) { l.interstitial->onInterstitialAdClose(P, i); },
       "Developer callback onInterstitialAdClose :p1", "s:p1,info"},
      {"OnInterstitialAdClick_Lua", "interstitial", [](Listeners& l, const Info& i) { l.interstitial->onInterstitialAdClick(P, i); },
       "Developer callback onInterstitialAdClick :p1", "s:p1,info"},
      {"OnInterstitialAdStartPlayingVideo_Lua", "interstitial",
       [](Listeners& l, const Info& i) { l.interstitial->onInterstitialAdStartPlayingVideo(P, i); },
       "Developer callback onInterstitialAdStartPlayingVideo :p1", "s:p1,info"},
      {"OnInterstitialAdEndPlayingVideo_Lua", "interstitial",
       [](Listeners& l, const Info& i) { l.interstitial->onInterstitialAdEndPlayingVideo(P, i); },
       "Developer callback onInterstitialAdEndPlayingVideo :p1", "s:p1,info"},
      {"OnInterstitialAdFailedToPlayVideo_Lua", "interstitial",
       [](Listeners& l, const Info&) { l.interstitial->onInterstitialAdFailedToPlayVideo(P, C, M); },
       "Developer callback onInterstitialAdFailedToPlayVideo :p1--code:42--msg:oops", "s:p1,s:42,s:oops"},

      {"OnAdLoad_Lua", "banner", [](Listeners& l, const Info&) { l.banner->onAdLoad(P); }, "Developer callback onAdLoad :p1", "s:p1"},
      {"OnAdLoadFail_Lua", "banner", [](Listeners& l, const Info&) { l.banner->onAdLoadFail(P, C, M); },
       "Developer callback onAdLoadFail : : p1--code:42--msg:oops", "s:p1,s:42,s:oops"},
      {"OnAdImpress_Lua", "banner", [](Listeners& l, const Info& i) { l.banner->onAdImpress(P, i); },
       "Developer callback onAdImpress :p1", "s:p1,info"},
      {"OnAdClick_Lua", "banner", [](Listeners& l, const Info& i) { l.banner->onAdClick(P, i); },
       "Developer callback onAdClick :p1", "s:p1,info"},
      {"OnAdAutoRefresh_Lua", "banner", [](Listeners& l, const Info& i) { l.banner->onAdAutoRefresh(P, i); },
       "Developer callback onAdAutoRefresh :p1", "s:p1,info"},
      {"OnAdAutoRefreshFail_Lua", "banner", [](Listeners& l, const Info&) { l.banner->onAdAutoRefreshFail(P, C, M); },
       "Developer callback onAdAutoRefreshFail : p1--code:42--msg:oops", "s:p1,s:42,s:oops"},
      {"OnAdClose_Lua", "banner", [](Listeners& l, const Info&) { l.banner->onAdClose(P); }, "Developer callback onAdClose :p1", "s:p1"},
      {"OnAdCloseButtonTapped_Lua", "banner", [](Listeners& l, const Info& i) { l.banner->onAdCloseButtonTapped(P, i); },
       "Developer callback onAdCloseButtonTapped :p1", "s:p1,info"},

      {"OnAdLoaded_Lua", "native", [](Listeners& l, const Info&) { l.native->onAdLoaded(P); }, "Developer onAdLoaded------:p1", "s:p1"},
      {"OnAdLoadFail_Lua", "native", [](Listeners& l, const Info&) { l.native->onAdLoadFail(P, C, M); },
       "Developer onAdLoadFail------:p1--code:42--msg:oops", "s:p1,s:42,s:oops"},
      {"OnAdImpressed_Lua", "native", [](Listeners& l, const Info& i) { l.native->onAdImpressed(P, i); },
       "Developer onAdImpressed------:p1", "s:p1,info"},
      {"OnAdClicked_Lua", "native", [](Listeners& l, const Info& i) { l.native->onAdClicked(P, i); },
       "Developer onAdClicked------:p1", "s:p1,info"},
      {"OnAdVideoStart_Lua", "native", [](Listeners& l, const Info&) { l.native->onAdVideoStart(P); },
       "Developer onAdVideoStart------:p1", "s:p1"},
      {"OnAdVideoEnd_Lua", "native", [](Listeners& l, const Info&) { l.native->onAdVideoEnd(P); }, "Developer onAdVideoEnd------:p1",
       "s:p1"},
      {"OnAdVideoProgress_Lua", "native", [](Listeners& l, const Info&) { l.native->onAdVideoProgress(P, 75); },
       "Developer onAdVideoProgress------:p1", "s:p1,n:75"},
      {"OnAdCloseButtonClicked_Lua", "native", [](Listeners& l, const Info& i) { l.native->onAdCloseButtonClicked(P, i); },
       "Developer onAdCloseButtonClicked------:p1", "s:p1,info"},
  };
}

// Puts one listener at a time within reach of Lua chunks. The C++ side keeps its own pointers, so
// a test can set a property in Lua and then fire the callback from C++.
class AdListenersTest : public SdkTest {
 protected:
  Listeners listeners;

  // holder.l is the listener of the kind, as Lua sees it.
  void PushListener(const std::string& kind) {
    // Reuses the holder table if an earlier call has made it. Each call overwrites "l", while an
    // unknown kind would leave the previous listener there.
    luart::LuaTable g = state.DoString("_G.holder = _G.holder or {} return holder")[0].AsTable();
    if (kind == "rewarded") g.Set("l", listeners.rewarded);
    if (kind == "interstitial") g.Set("l", listeners.interstitial);
    if (kind == "banner") g.Set("l", listeners.banner);
    if (kind == "native") g.Set("l", listeners.native);
  }
  // The local l exists only inside this one chunk, so every chunk gets it anew from holder. The
  // listener has to be pushed first for that reason.
  void Run(const std::string& kind, const std::string& chunk) {
    PushListener(kind);
    state.DoString("local l = holder.l " + chunk);
  }
};

// Builds the text that the recorder leaves for one call. OnReward_Lua with "s:p1,info" becomes
// "OnReward_Lua(s:p1,ud:ATSDK.ATCallbackInfo)".
std::string Expected(const char* property, const char* args) {
  std::string out = std::string(property) + "(" + args + ")";
  // The loop ends because the replacement contains "Info" with a capital and never the lower-case
  // "info" it searches for.
  for (size_t at; (at = out.find("info")) != std::string::npos;) out.replace(at, 4, kInfo);
  return out;
}

TEST_F(AdListenersTest, EveryCallbackLogsItsLineAndReachesItsFunctionOnTheMainThread) {
  const Info info = device::ads::AdSdk::MakeInfo("p1");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.property);
    // Empties the record for each row, so Seen() shows the calls of the current row alone.
    state.DoString("seen = {}");
    Run(c.kind, std::string("l.") + c.property + " = recorder('" + c.property + "')");
    log.Clear();
    // The checks that follow rely on the callback having finished when OnWorker returns, and the
    // lambda uses locals of this loop by reference.
    OnWorker([&] { c.fire(listeners, info); });
    EXPECT_EQ(InfoLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(Seen(), "");  // not before the timer service's update
    // A step of zero seconds is enough: the pending call waits for an update and not for time to
    // pass.
    engine.Step(0.0f);
    EXPECT_EQ(Seen(), Expected(c.property, c.args));
    // A second update must not repeat the call, so the expected text stays the same.
    engine.Step(0.0f);
    EXPECT_EQ(Seen(), Expected(c.property, c.args));  // once
  }
}

// With no function set, the callback still writes its line but leaves no timer behind. The
// property is therefore looked at when the callback arrives, not when the update runs.
TEST_F(AdListenersTest, UnsetPropertiesOnlyLogAndAbsentTextsArriveAsNil) {
  const Info info = device::ads::AdSdk::MakeInfo("p1");
  for (const Case& c : Cases()) OnWorker([&] { c.fire(listeners, info); });
  // One line per row and no more, even though no Lua function is listening.
  EXPECT_EQ(InfoLines().size(), Cases().size());
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(timer->timerCount(), 0u);  // nothing was scheduled

  Run("banner", "l.OnAdLoadFail_Lua = recorder('fail')");
  Run("native", "l.OnAdImpressed_Lua = recorder('impressed')");
  OnWorker([&] {
    // An absent text is an empty place in the log line but nil in Lua, so a script can tell it
    // from an empty text. A null information pointer becomes nil too.
    listeners.banner->onAdLoadFail(std::nullopt, std::nullopt, std::nullopt);
    listeners.native->onAdImpressed(std::nullopt, nullptr);
  });
  EXPECT_TRUE(log.Contains("Developer callback onAdLoadFail : : --code:--msg:"));
  engine.Step(0.0f);
  // Both calls were queued by the same worker run, and one update delivers them in the order they
  // were fired.
  EXPECT_EQ(Seen(), "fail(nil,nil,nil) impressed(nil,nil)");
}

TEST_F(AdListenersTest, TheCallbackInformationIsTheSdkObjectWithItsFields) {
  // Lua's .. operator raises an error on nil, so got is set only if all three fields can be read
  // as texts or numbers.
  Run("rewarded", "l.OnReward_Lua = function(id, info) got = info.adunit_id .. ' ' .. info.currency .. ' ' .. info.json end");
  auto info = device::ads::AdSdk::MakeInfo("u7");
  OnWorker([&] { listeners.rewarded->onReward(std::string("u7"), info); });
  engine.Step(0.0f);
  // The JSON is compared with what the object itself returns, so this test does not depend on its
  // exact content.
  EXPECT_EQ(*state.DoString("return got")[0].AsString(), "u7 USD " + info->json());
}

// An assignment is checked when it is made: a function or nil is taken, while a number or a table
// raises a Lua error and changes nothing.
TEST_F(AdListenersTest, PropertiesTakeFunctionsOrNilAndListenersShareNothing) {
  auto other = std::make_shared<ATNativeCallbackListener>();
  // The assertion inside the chunk shows that the property can be read back as well as set.
  Run("native", "l.OnAdLoaded_Lua = recorder('a') assert(l.OnAdLoaded_Lua ~= nil)");
  EXPECT_THROW(Run("native", "l.OnAdLoaded_Lua = 5"), luart::LuaException);
  EXPECT_THROW(Run("native", "l.OnAdLoaded_Lua = {}"), luart::LuaException);
  // Both listeners are fired, but only one entry may appear; a function stored per class instead
  // of per object would give two.
  OnWorker([&] {
    listeners.native->onAdLoaded(P);
    other->onAdLoaded(P);  // another listener of the same class has nothing set
  });
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "a(s:p1)");  // the failed assignments left the function in place
  Run("native", "l.OnAdLoaded_Lua = nil assert(l.OnAdLoaded_Lua == nil)");
  OnWorker([&] { listeners.native->onAdLoaded(P); });
  engine.Step(0.0f);
  // The record was not emptied, so the unchanged text means that clearing the property stopped
  // further calls.
  EXPECT_EQ(Seen(), "a(s:p1)");
}

// No callback is fired by hand here: the script makes and registers a listener, and loading and
// showing an ad lead the SDK to call it.
TEST_F(AdListenersTest, TheSdkDrivesTheListenersFromItsOwnThread) {
  device::ads::AdSdk ads;
  state.DoString(R"(
    local l = ATSDK.ATCallbackListener.New()
    l.OnRewardedVideoAdLoaded_Lua = recorder('loaded')
    l.OnRewardedVideoAdPlayStart_Lua = recorder('start')
    l.OnReward_Lua = recorder('reward')
    l.OnRewardedVideoAdPlayEnd_Lua = recorder('end')
    l.OnRewardedVideoAdPlayClosed_Lua = recorder('closed')
    ATSDK.ATRewardedVideo.setListener(l)
    ATSDK.ATRewardedVideo.loadAd('r1')
  )");
  // Lets the SDK's thread finish the load before hasAdReady is asked; otherwise the answer would
  // depend on timing.
  ads.Flush();
  EXPECT_TRUE(*state.DoString("return ATSDK.ATRewardedVideo.hasAdReady('r1')")[0].AsBool());
  state.DoString("ATSDK.ATRewardedVideo.showAd('r1')");
  ads.Flush();
  // The engine has not stepped since the load, so this one update delivers all five calls, in the
  // order the SDK made them.
  engine.Step(0.0f);
  // The closing call carries true here, as a reward was given, while the table above covers the
  // false case.
  EXPECT_EQ(Seen(), std::string("loaded(s:r1) start(s:r1,") + kInfo + ") reward(s:r1," + kInfo + ") end(s:r1," + kInfo +
                        ") closed(s:r1,true," + kInfo + ")");
  // The listener is set through a static function and so is not tied to the local ads object.
  // Clearing it keeps a listener of this test's Lua state from being called later.
  device::ads::AdSdk::SetRewardedVideoListener(nullptr);
}

}  // namespace
}  // namespace AppFramework::testing
