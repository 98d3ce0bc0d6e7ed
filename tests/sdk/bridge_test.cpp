// The bridge singleton and its two variants: the device variant calls the plugin's Java class,
// the editor variant logs and answers with fixed results.
#include <gtest/gtest.h>

#include "base/text_keyed_map.h"
#include "sdk/apps_flyer_ad_callbacks.h"
#include "sdk/apps_flyer_android.h"
#include "sdk/apps_flyer_client_callback.h"
#include "sdk/apps_flyer_sdk_utils.h"
#include "sdk/editor_sdk_bridge.h"
#include "sdk_support.h"

namespace AppFramework::testing {
namespace {

using device::JavaBridge;
using device::JavaValue;

// The journal's calls of the plugin's class, as "method(args)" with texts quoted.
[[maybe_unused]] std::vector<std::string> PluginCalls() {
  // Turns the journal into short texts that can be compared as a list, in the order of the calls.
  // Calls on Java classes other than the plugin's are left out.
  std::vector<std::string> out;
  for (const auto& c : JavaBridge::Calls()) {
    if (c.class_name != AppsFlyerAndroid::kJavaClass) continue;
    std::string s = c.method + "(";
    for (size_t i = 0; i < c.args.size(); ++i) {
      if (i) s += ",";
      const JavaValue& v = c.args[i];
      // Quotes keep a text apart from a number, so '5' and 5 do not compare equal. An empty
      // reference prints as null, and whatever has no form here becomes "?", which makes a
      // comparison fail visibly.
      if (auto* t = std::get_if<std::string>(&v)) s += "'" + *t + "'";
      else if (auto* n = std::get_if<int32_t>(&v)) s += std::to_string(*n);
      else if (auto* r = std::get_if<device::JavaRef>(&v); r && !*r) s += "null";
      else s += "?";
    }
    out.push_back(s + ")");
  }
  return out;
}

// Takes the map as its first parameter so that this free function can be bound as a method, called
// from scripts as d:AddExt(key, text).
void AddEntry(StringDictionary* map, std::string key, std::string text) { map->Add(key, text); }

// Every test in the file runs on this fixture; the device and editor names further down are
// aliases of it, and the build decides which of the two groups is compiled.
class BridgeTest : public SdkTest {
 protected:
  // The map class that DictionaryExt.CreateStringDictonary() makes for scripts (registered by
  // the scene bridge's binding in the host), and `maps`: the same entries as a plain table and
  // as such a map.
  BridgeTest() {
    luart::Module(state, "").Class<StringDictionary>("Dictionary_string_string").Constructor<luart::Ctor<>>().Method<&AddEntry>("AddExt");
    // The entries go in as b, then a, while the tests expect a before b. That shows the output is
    // ordered by key and not by insertion.
    state.DoString(R"(
      local d = Dictionary_string_string.New()
      d:AddExt('b', '2') d:AddExt('a', '1')
      maps = { { b = '2', a = '1' }, d }
    )");
  }
};

// Scripts see the classes of the bridge's contract, the same in both variants; a further
// AppsFlyerAndroid object is a bridge of the build's variant and makes no second receiver.
TEST_F(BridgeTest, ScriptsSeeTheContractsClassesAndNewMakesNoSecondReceiver) {
  // Counts the top-level objects with the receiver's name. The comparison yields a bool, which
  // adds 0 or 1.
  auto receivers = [this] {
    int n = 0;
    for (engine::GameObject* o : engine.RootObjects()) n += o->name() == "AppsFlyerCallbackManager";
    return n;
  };
  // The fixture has already set up the bridge, so the count is compared with its value from before
  // the script and not with a fixed number.
  int before = receivers();
  // Besides the type names, the script checks what SetBannerAdListener accepts: nil goes through,
  // while an object of an unrelated class raises an error, which pcall turns into false.
  state.DoString(R"(
    local ns = AppsFlyerNS
    assert(ns.EditorSdkBridge == nil and ns.BannerAdListener == nil)
    assert(ns.AppsFlyerBase and ns.AppsFlyerAndroid and ns.AppsFlyerSDK)
    local a = ns.AppsFlyerAndroid.New()
    assert(tostring(a) == 'AppsFlyerNS.AppsFlyerAndroid', tostring(a))
    assert(tostring(ns.AppsFlyerSDK.GetInstance()) == 'AppsFlyerNS.AppsFlyerSDK')
    a:LogEvent('from new')
    local s = ns.AppsFlyerSDK.GetInstance()
    s:SetBannerAdListener(nil)
    assert(not pcall(s.SetBannerAdListener, s, ns.InitSuccessResult.New()))
  )");
  EXPECT_EQ(receivers(), before);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
#if GH_SDK_EDITOR
  // The variant is fixed at compile time by GH_SDK_EDITOR, so one build checks one of the two
  // branches. The script above is the same for both: in the editor it leaves a log line and no
  // Java call, on the device a plugin call.
  EXPECT_EQ(InfoLines(), std::vector<std::string>{"LogEvent name from new"});
  EXPECT_TRUE(JavaBridge::Calls().empty());
#else
  EXPECT_EQ(PluginCalls(), std::vector<std::string>{"logEvent('from new')"});
#endif
}

TEST_F(BridgeTest, MapArgumentsAreTablesOrStringDictionariesAndNothingElse) {
  // Each text is a call with a gap for the map argument, so all three entry points are tried with
  // the same wrong values.
  for (const char* call : {"s:OnEventKMap('m', %s)", "s:OnEventKMapValue('m', %s, 1)",
                           "AppsFlyerNS.AppsFlyerAndroid.CreateJavaMapFromDictainary(%s)"}) {
    // Keys and values both have to be texts. { a = 1 } fails on its value and { 'x' } on its key,
    // which is the number 1; neither is converted, although Lua itself turns numbers into texts
    // readily.
    for (const char* bad : {"nil", "5", "'a=1'", "{ a = 1 }", "{ 'x' }", "AppsFlyerNS.InitSuccessResult.New()"}) {
      std::string script = "local s = AppsFlyerNS.AppsFlyerSDK.GetInstance() " + std::string(call);
      // Replaces the two characters of the gap. Every call text must contain one, as
      // std::string::replace throws when find returned npos.
      script.replace(script.find("%s"), 2, bad);
      EXPECT_THROW(state.DoString(script), luart::LuaException) << script;
    }
  }
}

// The singleton that C++ holds and the one that scripts get are the same object. New() is no
// second way to reach it: the object it returns compares unequal.
TEST_F(BridgeTest, TheSingletonIsMadeOnceAndItsReceiverIsTheLiveOne) {
  EXPECT_TRUE(AppsFlyerSDK::IsCreated());
  EXPECT_EQ(AppsFlyerSDK::GetInstance(), sdk);
  EXPECT_NE(AppsFlyerCallbackManager::Instance(), nullptr);
  state.DoString(R"(
    local s = AppsFlyerNS.AppsFlyerSDK
    assert(s.IsCreated() and s.GetInstance() == s.GetInstance())
    assert(s.New() ~= s.GetInstance())
    assert(AppsFlyerNS.BannerADPosition.bottomCenter == 1 and AppsFlyerNS.BannerADPosition.topCenter == 2)
    assert(AppsFlyerNS.BannerADPosition.IntToEnum(2) == AppsFlyerNS.BannerADPosition.topCenter)
    local f = AppsFlyerNS.InitFailedResult.New(7, 'm')
    assert(f.code == 7 and f.message == 'm')
    assert(AppsFlyerNS.InitSuccessResult.New() ~= nil)
  )");
}

#if !GH_SDK_EDITOR
// ---- device ----

using DeviceBridgeTest = BridgeTest;

// One script runs through the operations, and the journal is then compared as a whole, so a
// missing, extra or reordered plugin call fails as well.
TEST_F(DeviceBridgeTest, OperationsCallThePluginClassWithTheirArguments) {
  state.DoString(R"(
    local s = AppsFlyerNS.AppsFlyerSDK.GetInstance()
    s:ShowBannerAd(AppsFlyerNS.BannerADPosition.bottomCenter)
    s:ShowBannerAd(AppsFlyerNS.BannerADPosition.topCenter)
    s:DismissBannerAd()
    has = { s:HasInterstitialAd('e1'), s:HasRewardedVideoAd(nil) }
    s:ShowInterstitialAd('e1')
    s:ShowRewardedVideoAd('e2')
    s:LogEvent('ev')
    s:LogEventStatus('st', 'v')
    s:ReportError('msg', 'ERROR')
    s:OnEventK('k')
    s:OnEventKV('k', 'v')
    s:OnEventKMap('m', {})
    s:OnEventKMapValue('x', { a = 'b' }, 5)
    for _, map in ipairs(maps) do s:OnEventKMap('t', map) s:OnEventKMapValue('t', map, 3) end
    s:OnEventKMap('e', Dictionary_string_string.New())
  )");
  // Maps travel as JSON text, and an empty table becomes '{}'. The plain table and the dictionary
  // give the same text for the same entries. A nil id arrives as a Java null, banner positions as
  // their numbers, and the title given to ReportError is not part of the call.
  EXPECT_EQ(PluginCalls(), (std::vector<std::string>{
                               "showBannerAd(1)", "showBannerAd(2)", "dismissBannerAd()", "hasInterstitialAd('e1')",
                               "hasRewardedVideoAd(null)", "showInterstitialAd('e1')", "showRewardedVideoAd('e2')",
                               "logEvent('ev')", "logEventStatus('st','v')", "reportError('msg')", "onEvent('k')",
                               "onEvent('k','v')", "onEventMap('m','{}')", "onEventValue('x','{\"a\":\"b\"}',5)",
                               "onEventMap('t','{\"a\":\"1\",\"b\":\"2\"}')", "onEventValue('t','{\"a\":\"1\",\"b\":\"2\"}',3)",
                               "onEventMap('t','{\"a\":\"1\",\"b\":\"2\"}')", "onEventValue('t','{\"a\":\"1\",\"b\":\"2\"}',3)",
                               "onEventMap('e','{}')"}));
  EXPECT_TRUE(*state.DoString("return has[1] and has[2]")[0].AsBool());
  EXPECT_EQ(JavaBridge::LocalRefCount(), 0u);  // every class handle was released
  // Lets the plugin's thread finish its answers, so that the log is complete before it is read.
  plugin->Flush();
  // rfind with position 0 can match only at the start of the line, so comparing it with 0 is a
  // test for the prefix.
  for (const std::string& line : InfoLines())  // only Init logs on the device; these are the answers
    EXPECT_EQ(line.rfind("[AppsFlyerCallbackManager]  on", 0), 0u) << line;
}

// The class handle has to be given back on the failing path too, which is what the count of zero
// after the error shows.
TEST_F(DeviceBridgeTest, AJavaFailureIsALuaErrorAfterTheHandleIsReleased) {
  JavaBridge::InjectFailure(AppsFlyerAndroid::kJavaClass, "hasRewardedVideoAd", "java.lang.IllegalStateException: not ready");
  try {
    state.DoString("return AppsFlyerNS.AppsFlyerSDK.GetInstance():HasRewardedVideoAd('e')");
    ADD_FAILURE() << "no Lua error";
  } catch (const luart::LuaException& e) {
    // The Java text must be somewhere in the Lua message; the words around it are left open.
    EXPECT_NE(e.message().find("java.lang.IllegalStateException: not ready"), std::string::npos) << e.message();
  }
  EXPECT_EQ(JavaBridge::LocalRefCount(), 0u);
  // With the class gone, the call cannot get as far as the plugin's method. It is made from C++
  // this time, so the JavaException arrives as it is and not as a Lua error.
  JavaBridge::RemoveClass(AppsFlyerAndroid::kJavaClass);
  EXPECT_THROW(sdk->LogEvent("e"), device::JavaException);
}

// The order inside Init matters: the callbacks are stored before the plugin is called, so they are
// in place even if that call throws.
TEST_F(DeviceBridgeTest, InitStoresTheCallbacksAndAFailedInitStopsAfterTheSecondLine) {
  JavaBridge::InjectFailure(AppsFlyerAndroid::kJavaClass, "init", "java.lang.RuntimeException: no init");
  EXPECT_THROW(state.DoString("AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(recorder('ok'), recorder('failed'))"),
               luart::LuaException);
  // The third line is absent because the Java call sits between the second and the third.
  EXPECT_EQ(InfoLines(), (std::vector<std::string>{"[AppsFlyerAndroid ] _init -1", "[AppsFlyerAndroid ] _init -2"}));
  EXPECT_EQ(JavaBridge::LocalRefCount(), 0u);
  // The callbacks stayed stored: the plugin's answer still reaches them.
  OnWorker([] { device::AttributionPlugin::Send("onPluginInitFailed", std::string("late")); });
  // The answer was sent from a worker thread, so it reaches the Lua function only with this
  // update.
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "failed(ud:AppsFlyerNS.InitFailedResult)");
}

// Two threads take part: Init runs on the main thread, the plugin answers on its own, and the
// answer is carried over to the main thread by the next update. The script asks test.on_main()
// inside the callbacks to prove it.
TEST_F(DeviceBridgeTest, InitCallbacksFromThePluginThreadRunOnTheMainThread) {
  state.DoString(R"(
    AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(
      function(r) seen[#seen + 1] = 'ok main=' .. tostring(test.on_main()) end,
      function(r) seen[#seen + 1] = 'failed ' .. r.code .. ' ' .. r.message .. ' main=' .. tostring(test.on_main()) end)
  )");
  // The plugin gets only a version text. The callbacks stay on this side, which is why the answer
  // has to be matched to them later.
  EXPECT_EQ(PluginCalls(), std::vector<std::string>{"init('1.0.6')"});
  plugin->Flush();
  // Init's three lines in their order on the main thread; the answer's line on the plugin's
  // thread, which may come before the third.
  EXPECT_EQ(InfoLinesOn(g_main_thread), (std::vector<std::string>{"[AppsFlyerAndroid ] _init -1",
                                                                  "[AppsFlyerAndroid ] _init -2",
                                                                  "[AppsFlyerAndroid ] _init -3"}));
  EXPECT_EQ(InfoLinesOn(plugin->thread()), std::vector<std::string>{"[AppsFlyerCallbackManager]  onPluginInitSuccess..."});
  EXPECT_EQ(Seen(), "");  // the answer came on the plugin's thread: relayed
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "ok main=true");
  state.DoString("seen = {}");
  // Makes the plugin answer the following Init calls with a failure. The success callback may be
  // nil, as it is not used then.
  plugin->set_init_failure("no network");
  state.DoString("AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(nil, recorder('f'))");
  // The first failure must be received before the second Init replaces the stored callback. The
  // engine does not step in between, so both answers are still waiting when the update comes, and
  // each must have kept the callback it arrived for.
  plugin->Flush();
  plugin->set_init_failure("bad key");
  state.DoString(R"(
    AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(nil,
      function(r) seen[#seen + 1] = 'failed ' .. r.code .. ' ' .. r.message .. ' main=' .. tostring(test.on_main()) end)
  )");
  plugin->Flush();
  engine.Step(0.0f);
  // The first failure went to the callback of its time ('f'), the second to the newer one.
  EXPECT_EQ(Seen(), "f(ud:AppsFlyerNS.InitFailedResult) failed 100 bad key main=true");
}

TEST_F(DeviceBridgeTest, AJavaHashMapHoldsTheEntriesAndNoReferenceLeaks) {
  for (int i : {1, 2}) {  // from the table, then from the dictionary
    // The reference comes back to Lua as a plain number. A double holds whole numbers exactly up
    // to 2^53, so converting it back gives the same reference as long as it stays below that.
    double id = *state.DoString("return AppsFlyerNS.AppsFlyerAndroid.CreateJavaMapFromDictainary(maps[" +
                                std::to_string(i) + "])")[0].AsNumber();
    device::JavaRef map{static_cast<uint64_t>(id)};
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(JavaBridge::MapEntries(map), (Entries{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(JavaBridge::LocalRefCount(), 1u);  // the map itself, now the caller's
    // Releasing the map is the caller's duty. Without this line the second round would count two
    // references instead of one.
    JavaBridge::DeleteLocalRef(map);
  }
}

// The two GetInstance calls must give the same object. The home page event is sent twice on
// purpose and must appear twice, so repeated events are not dropped.
TEST_F(DeviceBridgeTest, TheFourAttributionEventsAreSentByName) {
  state.DoString(R"(
    local u = AppsFlyerNS.AppsFlyerSDKUtils.GetInstance()
    assert(u == AppsFlyerNS.AppsFlyerSDKUtils.GetInstance())
    u:PpHomePageImpression() u:PpRewardPageImpression() u:PpRewardPageRewardBtnClick() u:PpRewardPageRewardSuccess()
    u:PpHomePageImpression()
  )");
  // Event names are matched exactly, capitals included, and these do not follow one spelling. A
  // change to any of them changes what the plugin is sent.
  EXPECT_EQ(PluginCalls(), (std::vector<std::string>{"logEvent('Paypal_homepage')", "logEvent('PayPal_impression')",
                                                     "logEvent('PayPal_click')", "logEvent('PayPal_reward_success')",
                                                     "logEvent('Paypal_homepage')"}));
}

// Goes the whole way round: a show call leads to messages from the plugin, the receiver passes
// them to the listener that was set, and the next update calls the Lua functions.
TEST_F(DeviceBridgeTest, ThePluginsAdMessagesReachTheRegisteredListenersInLua) {
  // The second interstitial object has a function but is never set as the listener, so 'never'
  // must not appear in the record.
  state.DoString(R"(
    local s = AppsFlyerNS.AppsFlyerSDK.GetInstance()
    local r = AppsFlyerNS.AppsFlyerRewardedVideoAdCallBack.New()
    r.OnRewardedVideoAdPlayStart_Lua = recorder('start')
    r.OnReward_Lua = recorder('reward')
    r.OnRewardedVideoAdClosed_Lua = recorder('closed')
    s:SetRewardedVideoAdListener(r)
    local i = AppsFlyerNS.AppsFlyerInterstitialAdCallBack.New()
    i.OnInterstitialAdShow_Lua = recorder('show')
    i.OnInterstitialAdClose_Lua = recorder('close')
    s:SetInterstitialAdListener(i)
    unregistered = AppsFlyerNS.AppsFlyerInterstitialAdCallBack.New()
    unregistered.OnInterstitialAdShow_Lua = recorder('never')
    s:ShowRewardedVideoAd('e')
    s:ShowInterstitialAd(nil)
  )");
  plugin->Flush();
  // Each message leaves two lines, one from the receiver and one from the listener, and both are
  // written before the engine steps.
  EXPECT_TRUE(log.Contains("[AppsFlyerCallbackManager]  onRewardedVideoAdPlayStart...e"));
  EXPECT_TRUE(log.Contains("onRewardedVideoAdPlayStart :e"));
  engine.Step(0.0f);
  // The nil given to ShowInterstitialAd makes the trip to the plugin and back and is still nil,
  // not an empty text. One update delivers both ads' calls, in the order the ads were shown.
  EXPECT_EQ(Seen(), "start(s:e) reward(s:e) closed(s:e) show(nil) close(nil)");
}

#else
// ---- editor ----

using EditorBridgeTest = BridgeTest;

// The editor variant needs no plugin: both availability questions are answered with true, even for
// a nil id, and the other operations leave a log line.
TEST_F(EditorBridgeTest, OperationsLogAndAnswerWithFixedResults) {
  state.DoString(R"(
    local s = AppsFlyerNS.AppsFlyerSDK.GetInstance()
    has = { s:HasInterstitialAd(nil), s:HasRewardedVideoAd('x') }
    s:ShowBannerAd(AppsFlyerNS.BannerADPosition.topCenter)
    s:DismissBannerAd()
    s:ShowInterstitialAd('e')
    s:ShowRewardedVideoAd('e')
    s:LogEvent('ev')
    s:LogEventStatus('st', 'v')
    s:ReportError('msg', 'ERROR')
    s:OnEventK('k')
    s:OnEventKV('k', 'v')
    s:OnEventKMap('m', { a = 'b' })
    s:OnEventKMapValue('e', {}, 7)
    AppsFlyerNS.AppsFlyerSDKUtils.GetInstance():PpHomePageImpression()
    s:OnEventKMap('d', maps[2])
    s:OnEventKMapValue('d', maps[2], 8)
  )");
  EXPECT_TRUE(*state.DoString("return has[1] and has[2]")[0].AsBool());
  // The two availability questions come first in the script but write nothing, so the list begins
  // with the banner. Maps appear as the same key-ordered JSON that the device variant sends, and
  // the title of ReportError is logged here.
  EXPECT_EQ(InfoLines(), (std::vector<std::string>{"ShowBannerAd", "ShowBannerAd", "ShowInterstitialAd", "ShowRewardVideoAd",
                                                   "LogEvent name ev", "LogEventStatus name: st value: v",
                                                   "ReportError msg: msg title: ERROR", "OnEventK name k",
                                                   "OnEventKV name: k value: v", "OnEventKMap name: m data: {\"a\":\"b\"}",
                                                   "OnEventValue name: e data: {} value 7",
                                                   "LogEvent name Paypal_homepage",
                                                   "OnEventKMap name: d data: {\"a\":\"1\",\"b\":\"2\"}",
                                                   "OnEventValue name: d data: {\"a\":\"1\",\"b\":\"2\"} value 8"}));
  EXPECT_TRUE(JavaBridge::Calls().empty());  // no Java class is called
}

// Showing an ad plays its whole course at once, including a click. The listener methods run inside
// the show call, and only the Lua functions behind them wait.
TEST_F(EditorBridgeTest, ShowCallsTheListenersAtOnceInTheirOrder) {
  state.DoString(R"(
    local s = AppsFlyerNS.AppsFlyerSDK.GetInstance()
    local r = AppsFlyerNS.AppsFlyerRewardedVideoAdCallBack.New()
    r.OnRewardedVideoAdPlayStart_Lua = recorder('start')
    r.OnRewardedVideoAdPlayClicked_Lua = recorder('clicked')
    r.OnReward_Lua = recorder('reward')
    r.OnRewardedVideoAdClosed_Lua = recorder('closed')
    s:SetRewardedVideoAdListener(r)
    local i = AppsFlyerNS.AppsFlyerInterstitialAdCallBack.New()
    i.OnInterstitialAdShow_Lua = recorder('show')
    i.OnInterstitialAdClicked_Lua = recorder('iclicked')
    i.OnInterstitialAdClose_Lua = recorder('close')
    s:SetInterstitialAdListener(i)
    s:ShowRewardedVideoAd('e')
    s:ShowInterstitialAd('f')
  )");
  // All the rewarded lines stand before "ShowInterstitialAd", which shows that the first call had
  // finished with its listener before the second began.
  EXPECT_EQ(InfoLines(), (std::vector<std::string>{"ShowRewardVideoAd", "onRewardedVideoAdPlayStart :e",
                                                   "onRewardedVideoAdPlayClicked :e", "onReward :e",
                                                   "onRewardedVideoAdClosed :e", "ShowInterstitialAd",
                                                   "onInterstitialAdShow :f", "onInterstitialAdClicked :f",
                                                   "onInterstitialAdClose :f"}));
  EXPECT_EQ(Seen(), "");  // the Lua calls wait for the next timer update
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "start(s:e) clicked(s:e) reward(s:e) closed(s:e) show(s:f) iclicked(s:f) close(s:f)");
}

// Init answers directly and then plays client callbacks after delays in game time. Each Init
// starts a set of its own, so the second one, a second later, repeats the early and the late
// callbacks.
TEST_F(EditorBridgeTest, InitSucceedsAtOnceAndPlaysTheClientCallbacksInGameTime) {
  auto client = std::make_shared<AppsFlyerClientCallBack>();
  client->OnStuffTurnChanged_Lua = Fn("switch");
  client->OnInviteCode_Lua = Fn("code");
  sdk->SetClientListener(client);
  state.DoString("AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(recorder('ok'), recorder('failed'))");
  EXPECT_EQ(Seen(), "ok(ud:AppsFlyerNS.InitSuccessResult)");  // before Init returned
  engine.Step(1.0f);
  // Both callbacks may be nil. This call leaves no "ok" of its own in the record.
  state.DoString("AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(nil, nil)");  // a second Init one second later
  engine.Step(0.6f);  // 1.6 s
  // The delayed action ran in the previous step and only queued the Lua calls, so one more update
  // is needed to see them.
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "ok(ud:AppsFlyerNS.InitSuccessResult) switch(false) code(s:test_inviteCode)");
  // With a time scale of 0, five steps of one second add nothing to game time. The second Init's
  // action stays pending until the scale is back at 1.
  engine.set_timeScale(0.0f);
  for (int i = 0; i < 5; ++i) engine.Step(1.0f);  // game time stands still
  EXPECT_EQ(Seen(), "ok(ud:AppsFlyerNS.InitSuccessResult) switch(false) code(s:test_inviteCode)");
  engine.set_timeScale(1.0f);
  engine.Step(1.0f);  // 2.6 s: the second Init's early action
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "ok(ud:AppsFlyerNS.InitSuccessResult) switch(false) code(s:test_inviteCode) switch(false) "
                    "code(s:test_inviteCode)");
  state.DoString("seen = {}");
  // Seven more seconds take game time from 2.6 to 9.6, by which the late action of both Init calls
  // has come due: hence two switch(true) entries.
  for (int i = 0; i < 7; ++i) engine.Step(1.0f);  // 9.6 s
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "switch(true) switch(true)");
  EXPECT_TRUE(client->StuffTurnIsOpen);
}

// Both forms of map are tried, first the table and then the dictionary. They are valid arguments,
// so the error comes from the variant and not from the argument check.
TEST_F(EditorBridgeTest, NoJavaMapIsMadeInTheEditor) {
  for (int i : {1, 2}) {
    try {
      state.DoString("AppsFlyerNS.AppsFlyerAndroid.CreateJavaMapFromDictainary(maps[" + std::to_string(i) + "])");
      ADD_FAILURE() << "no Lua error";
    } catch (const luart::LuaException& e) {
      EXPECT_NE(e.message().find("no Java classes in the editor variant"), std::string::npos) << e.message();
    }
  }
  EXPECT_TRUE(JavaBridge::Calls().empty());
  EXPECT_EQ(JavaBridge::LocalRefCount(), 0u);
}

// A value that came in before the listener was set is not handed over by setting it. The flag on
// the client stays false although "true" had arrived.
TEST_F(EditorBridgeTest, SetClientListenerDoesNotReplay) {
  AppsFlyerCallbackManager::onStuffTurnChanged(std::string("true"));  // held for a late listener
  auto client = std::make_shared<AppsFlyerClientCallBack>();
  sdk->SetClientListener(client);
  EXPECT_FALSE(client->StuffTurnIsOpen);
  EXPECT_EQ(AppsFlyerCallbackManager::AppsFlyerClientListener(), client);
}

TEST_F(EditorBridgeTest, InitWithoutALiveReceiverIsALuaErrorAfterTheSuccessCallback) {
  engine::DestroyImmediate(AppsFlyerCallbackManager::Instance()->gameObject());
  // The rest of the test has no meaning while a receiver is still alive, so it stops here if the
  // destruction did not clear the instance.
  ASSERT_EQ(AppsFlyerCallbackManager::Instance(), nullptr);
  try {
    state.DoString("AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(recorder('ok'), nil)");
    ADD_FAILURE() << "no Lua error";
  } catch (const luart::LuaException& e) {
    EXPECT_NE(e.message().find("no live AppsFlyerCallbackManager"), std::string::npos) << e.message();
  }
  // The success callback had run before the error was raised, and directly, as no engine step was
  // needed to see it. A caller can therefore get both the success and a Lua error from one Init.
  EXPECT_EQ(Seen(), "ok(ud:AppsFlyerNS.InitSuccessResult)");
}

#endif

}  // namespace
}  // namespace AppFramework::testing
