/*
 * Registers the bridge, its result types, its ad listeners and the event helper with Lua. A script
 * call on a bridge object enters through a method bound on AppsFlyerBase, passes through a small
 * wrapper where an argument needs converting, and ends in the variant's override by virtual
 * dispatch. Init's answers come back the other way, through MainThreadCallback, which chooses
 * between a direct call and the relay.
 */
#include "sdk/apps_flyer_sdk_lua.h"

#include <stdexcept>

#include "base/text_keyed_map.h"
#include "platform/lua/luart.h"
#include "sdk/apps_flyer_ad_callbacks.h"
#include "sdk/apps_flyer_client_callback.h"
#include "sdk/apps_flyer_sdk.h"
#include "sdk/apps_flyer_sdk_utils.h"
#include "sdk/main_thread_relay.h"

namespace AppFramework {
namespace {

// A map of texts from Lua: a plain table with text keys and text values, or a map that the
// script made with DictionaryExt.CreateStringDictonary().
struct TextMapArgument {
  TextMap entries;
};

}  // namespace
}  // namespace AppFramework

// The specialization has to be declared before the wrappers below first use a TextMapArgument, and
// outside AppFramework, which is why that namespace is closed and reopened around it.
template <>
struct luart::Stack<AppFramework::TextMapArgument> {
  using Table = Stack<AppFramework::TextMap>;
  static const char* Name() { return "table"; }
  // Get takes whatever fails the table test as a StringDictionary, so a form accepted here must be
  // one of those two; a third form would need its own branch in both functions.
  static bool Is(lua_State* L, int index) {
    return Table::Is(L, index) || detail::IsObject<AppFramework::StringDictionary>(L, index, false);
  }
  static AppFramework::TextMapArgument Get(lua_State* L, int index) {
    if (Table::Is(L, index)) return {Table::Get(L, index)};
    return {detail::GetObject<AppFramework::StringDictionary>(L, index)->entries()};
  }
};

namespace AppFramework {
namespace {

using Base = AppsFlyerBase;

// Init's callbacks from Lua functions. They are called on the main thread: at once when the
// answer comes on it (the editor variant), else relayed (the plugin's thread).
template <class R>
std::function<void(std::shared_ptr<R>)> MainThreadCallback(luart::LuaFunction fn) {
  // An unset Lua function becomes an empty std::function rather than a wrapper that does nothing,
  // so a bridge can test for it, as EditorSdkBridge::Init does with its success callback.
  if (fn.empty()) return nullptr;
  return [fn](std::shared_ptr<R> result) {
    // Off the main thread the function's Lua state must not be touched, so the result moves into a
    // relay record and the call happens in a later timer update. RelayLuaCall makes its own
    // liveness checks; the one below serves the direct path.
    if (!fn.token()->OnMainThread()) return RelayLuaCall(fn, std::move(result));
    if (!fn.IsAlive()) return;
    // The local copy keeps the handle for the length of the call, even if the script's code causes
    // the std::function that owns fn to be replaced or destroyed.
    luart::LuaFunction call = fn;
    call.Call(result);
  };
}

// Each function is wrapped on its own, so a script may supply one and leave the other unset.
void Init(Base* self, luart::LuaFunction onSuccess, luart::LuaFunction onFailed) {
  self->Init(MainThreadCallback<InitSuccessResult>(std::move(onSuccess)),
             MainThreadCallback<InitFailedResult>(std::move(onFailed)));
}
// The parameter is the bound listener class, since ClientListener itself is not registered with
// Lua here; the shared pointer converts to the base type on its way into the bridge.
void SetClientListener(Base* self, std::shared_ptr<AppsFlyerClientCallBack> l) { self->SetClientListener(std::move(l)); }
void SetBannerAdListener(Base* self, std::shared_ptr<BannerAdListener> l) { self->SetBannerAdListener(std::move(l)); }
void SetInterstitialAdListener(Base* self, std::shared_ptr<AppsFlyerInterstitialAdCallBack> l) {
  self->SetInterstitialAdListener(std::move(l));
}
void SetRewardedVideoAdListener(Base* self, std::shared_ptr<AppsFlyerRewardedVideoAdCallBack> l) {
  self->SetRewardedVideoAdListener(std::move(l));
}
// Both map wrappers pass a reference into the argument that Stack::Get built for this call, so a
// bridge that needs the entries after returning has to copy them.
void OnEventKMap(Base* self, const OptionalText& name, const TextMapArgument& data) {
  self->OnEventKMap(name, data.entries);
}
void OnEventKMapValue(Base* self, const OptionalText& name, const TextMapArgument& data, int32_t value) {
  self->OnEventKMapValue(name, data.entries, value);
}
#if GH_SDK_EDITOR
// The editor variant has no Java side: making a Java map fails, as Java calls do off the device.
double CreateJavaMap(const TextMapArgument&) {
  throw std::runtime_error("AppsFlyerAndroid.CreateJavaMapFromDictainary: there are no Java classes in the editor variant");
}
#else
// The id travels as a double, which holds integers exactly up to 2^53. Both variants return this
// type, so the binding below is written once for either.
double CreateJavaMap(const TextMapArgument& data) {
  return static_cast<double>(AppsFlyerAndroid::CreateJavaMapFromDictainary(data.entries).id);
}
#endif
// No range check is made: the caller must pass the number of bottomCenter or topCenter.
BannerADPosition IntToEnum(int32_t value) { return static_cast<BannerADPosition>(value); }

// Called for AppsFlyerBase alone; the derived classes name their parent when registered instead of
// repeating the list. A new bridge operation therefore needs one entry here, plus a wrapper if its
// arguments are callbacks, listeners or text maps.
template <class C>
void BindOperations(luart::ClassBuilder<C, void>& c) {
  c.template Method<&Init>("Init")
      .template Method<&SetClientListener>("SetClientListener")
      .template Method<&SetBannerAdListener>("SetBannerAdListener")
      .template Method<&Base::ShowBannerAd>("ShowBannerAd")
      .template Method<&Base::DismissBannerAd>("DismissBannerAd")
      .template Method<&SetInterstitialAdListener>("SetInterstitialAdListener")
      .template Method<&Base::HasInterstitialAd>("HasInterstitialAd")
      .template Method<&Base::ShowInterstitialAd>("ShowInterstitialAd")
      .template Method<&SetRewardedVideoAdListener>("SetRewardedVideoAdListener")
      .template Method<&Base::HasRewardedVideoAd>("HasRewardedVideoAd")
      .template Method<&Base::ShowRewardedVideoAd>("ShowRewardedVideoAd")
      .template Method<&Base::LogEvent>("LogEvent")
      .template Method<&Base::LogEventStatus>("LogEventStatus")
      .template Method<&Base::ReportError>("ReportError")
      .template Method<&Base::OnEventK>("OnEventK")
      .template Method<&Base::OnEventKV>("OnEventKV")
      .template Method<&OnEventKMap>("OnEventKMap")
      .template Method<&OnEventKMapValue>("OnEventKMapValue");
}

}  // namespace

void BindAppsFlyerSDK(luart::LuaState& state) {
  luart::Module ns(state, "AppsFlyerNS");
  auto base = ns.Class<AppsFlyerBase>("AppsFlyerBase");
  BindOperations(base);
  // Scripts see the same classes in both variants. "AppsFlyerAndroid" is the class the
  // singleton derives from: the device bridge, or in the editor variant the editor bridge, so
  // that there New makes an editor bridge and nothing reaches the device class's
  // initialisation or the Java bridge.
  ns.Class<AppsFlyerSDKVariant, AppsFlyerBase>("AppsFlyerAndroid")
      .Constructor<luart::Ctor<>>()
      .StaticMethod<&CreateJavaMap>("CreateJavaMapFromDictainary");
  // The constructor makes an object apart from the singleton: it neither changes what GetInstance
  // returns nor makes IsCreated true.
  ns.Class<AppsFlyerSDK, AppsFlyerSDKVariant>("AppsFlyerSDK")
      .Constructor<luart::Ctor<>>()
      .StaticMethod<&AppsFlyerSDK::GetInstance>("GetInstance")
      .StaticMethod<&AppsFlyerSDK::IsCreated>("IsCreated");
  // It has no bound properties: for a script, its arrival is the whole message.
  ns.Class<InitSuccessResult>("InitSuccessResult").Constructor<luart::Ctor<>>();
  // The message is optional text, so a failure that carries none reads as nil, while code is a
  // number in either case.
  ns.Class<InitFailedResult>("InitFailedResult")
      .Constructor<luart::Ctor<int32_t, OptionalText>>()
      .Property<&InitFailedResult::code, &InitFailedResult::code>("code")
      .Property<&InitFailedResult::message, &InitFailedResult::message>("message");
  ns.Enum<BannerADPosition>("BannerADPosition")
      .Value("bottomCenter", BannerADPosition::bottomCenter)
      .Value("topCenter", BannerADPosition::topCenter);
  // The module path repeats the enumeration's name, so that scripts find IntToEnum beside the
  // values.
  luart::Module(state, "AppsFlyerNS.BannerADPosition").Function<&IntToEnum>("IntToEnum");

  using Rewarded = AppsFlyerRewardedVideoAdCallBack;
  // SlotGet and SlotSet take the member as a template argument, so each property locks only its
  // own slot. For example, assigning OnReward_Lua swaps that handle while a plugin thread may be
  // loading OnRewardedVideoAdClosed_Lua.
  ns.Class<Rewarded>("AppsFlyerRewardedVideoAdCallBack")
      .Constructor<luart::Ctor<>>()
      .Property<&SlotGet<&Rewarded::OnRewardedVideoAdPlayStart_Lua>, &SlotSet<&Rewarded::OnRewardedVideoAdPlayStart_Lua>>(
          "OnRewardedVideoAdPlayStart_Lua")
      .Property<&SlotGet<&Rewarded::OnRewardedVideoAdClosed_Lua>, &SlotSet<&Rewarded::OnRewardedVideoAdClosed_Lua>>(
          "OnRewardedVideoAdClosed_Lua")
      .Property<&SlotGet<&Rewarded::OnRewardedVideoAdPlayClicked_Lua>,
                &SlotSet<&Rewarded::OnRewardedVideoAdPlayClicked_Lua>>("OnRewardedVideoAdPlayClicked_Lua")
      .Property<&SlotGet<&Rewarded::OnReward_Lua>, &SlotSet<&Rewarded::OnReward_Lua>>("OnReward_Lua");
  using Interstitial = AppsFlyerInterstitialAdCallBack;
  ns.Class<Interstitial>("AppsFlyerInterstitialAdCallBack")
      .Constructor<luart::Ctor<>>()
      .Property<&SlotGet<&Interstitial::OnInterstitialAdShow_Lua>, &SlotSet<&Interstitial::OnInterstitialAdShow_Lua>>(
          "OnInterstitialAdShow_Lua")
      .Property<&SlotGet<&Interstitial::OnInterstitialAdClicked_Lua>,
                &SlotSet<&Interstitial::OnInterstitialAdClicked_Lua>>("OnInterstitialAdClicked_Lua")
      .Property<&SlotGet<&Interstitial::OnInterstitialAdClose_Lua>, &SlotSet<&Interstitial::OnInterstitialAdClose_Lua>>(
          "OnInterstitialAdClose_Lua");

  using Utils = AppsFlyerSDKUtils;
  // The class has no data members, so an object from the constructor logs the same events as the
  // singleton.
  ns.Class<Utils>("AppsFlyerSDKUtils")
      .Constructor<luart::Ctor<>>()
      .StaticMethod<&Utils::GetInstance>("GetInstance")
      .Method<&Utils::PpHomePageImpression>("PpHomePageImpression")
      .Method<&Utils::PpRewardPageImpression>("PpRewardPageImpression")
      .Method<&Utils::PpRewardPageRewardBtnClick>("PpRewardPageRewardBtnClick")
      .Method<&Utils::PpRewardPageRewardSuccess>("PpRewardPageRewardSuccess");
}

}  // namespace AppFramework
