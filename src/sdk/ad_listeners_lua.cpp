/*
 * Builds the ATSDK module for scripts: the callback information, the four listener classes and one
 * ad object per ad kind. A script constructs a listener, assigns functions to its slot properties,
 * passes it to the ad object's setListener and then calls loadAd, hasAdReady and showAd with a
 * placement. The SDK's callbacks come back through the listener's slots. The placement calls go
 * through Sdk() and so need a running SDK, whereas setListener uses static functions of AdSdk
 * without that check.
 */
#include "sdk/ad_listeners_lua.h"

#include <stdexcept>

#include "platform/lua/luart.h"
#include "sdk/ad_listeners.h"

// One Lua property per Lua function slot, under the slot's own name.
#define GH_LUA_SLOT(C, name) .Property<&SlotGet<&C::name>, &SlotSet<&C::name>>(#name)

namespace AppFramework {
namespace {

using device::ads::AdKind;
using device::ads::AdSdk;
using device::ads::ATCallbackInfo;

// Asks for the current SDK on each call instead of keeping a pointer, so a change of instance is
// noticed. A missing one throws, which lets callers use the reference without a test.
AdSdk& Sdk() {
  AdSdk* sdk = AdSdk::Current();
  if (!sdk) throw std::runtime_error("the ad SDK is not running");
  return *sdk;
}

// The ad object of one kind: the SDK's calls for it.
template <AdKind K>
struct AdObject {
  static void loadAd(const std::string& placement) { Sdk().Load(K, placement); }
  // Without a running SDK this throws as well; it does not answer false.
  static bool hasAdReady(const std::string& placement) { return Sdk().IsReady(K, placement); }
  static void showAd(const std::string& placement) { Sdk().Show(K, placement); }
  // Defined for every kind, but offered to scripts only where BindAdObject is told to.
  static void hideAd(const std::string& placement) { Sdk().Hide(K, placement); }
};

// Each setter accepts one listener class only, which ties a listener to its kind of ad. The shared
// pointer is moved on, so no extra reference stays behind here.
void SetRewarded(std::shared_ptr<ATCallbackListener> l) { AdSdk::SetRewardedVideoListener(std::move(l)); }
void SetInterstitial(std::shared_ptr<InterstitalCallback> l) { AdSdk::SetInterstitialListener(std::move(l)); }
void SetBanner(std::shared_ptr<BannerCallback> l) { AdSdk::SetBannerListener(std::move(l)); }
void SetNative(std::shared_ptr<ATNativeCallbackListener> l) { AdSdk::SetNativeListener(std::move(l)); }

// The kind and the setter are template arguments because StaticMethod takes its function at
// compile time; the name and the banner flag are ordinary values.
template <AdKind K, auto Set>
void BindAdObject(luart::Module& ns, const char* name, bool banner = false) {
  // AdObject<K> is a separate type for each kind, so the four registrations do not collide.
  auto c = ns.Class<AdObject<K>>(name);
  // The word template is required because the type of c depends on K.
  c.template StaticMethod<Set>("setListener")
      .template StaticMethod<&AdObject<K>::loadAd>("loadAd")
      .template StaticMethod<&AdObject<K>::hasAdReady>("hasAdReady")
      .template StaticMethod<&AdObject<K>::showAd>("showAd");
  if (banner) c.template StaticMethod<&AdObject<K>::hideAd>("hideAd");
}

}  // namespace

void BindAdListeners(luart::LuaState& state) {
  luart::Module ns(state, "ATSDK");
  // No constructor is bound, so this module gives scripts no way to create one; they meet these
  // objects as callback arguments.
  ns.Class<ATCallbackInfo>("ATCallbackInfo")
      .Property<&ATCallbackInfo::json>("json")
      .Property<&ATCallbackInfo::adsource_id>("adsource_id")
      .Property<&ATCallbackInfo::network_firm_id>("network_firm_id")
      .Property<&ATCallbackInfo::adunit_id>("adunit_id")
      .Property<&ATCallbackInfo::publisher_revenue>("publisher_revenue")
      .Property<&ATCallbackInfo::currency>("currency");

  // Constructed without arguments; the script then assigns the slots it cares about. The macro
  // makes the property name from the member name, so the two cannot drift apart.
  ns.Class<ATCallbackListener>("ATCallbackListener")
      .Constructor<luart::Ctor<>>()
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdLoaded_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdLoadFail_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdPlayStart_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdPlayEnd_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdPlayFail_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdPlayClosed_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnRewardedVideoAdPlayClicked_Lua)
      GH_LUA_SLOT(ATCallbackListener, OnReward_Lua);
  ns.Class<InterstitalCallback>("InterstitalCallback")
      .Constructor<luart::Ctor<>>()
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdClick_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdClose_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdEndPlayingVideo_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdFailedToPlayVideo_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdLoad_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdLoadFail_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdShow_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdStartPlayingVideo_Lua)
      GH_LUA_SLOT(InterstitalCallback, OnInterstitialAdFailedToShow_Lua);
  ns.Class<BannerCallback>("BannerCallback")
      .Constructor<luart::Ctor<>>()
      GH_LUA_SLOT(BannerCallback, OnAdAutoRefresh_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdAutoRefreshFail_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdClick_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdClose_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdImpress_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdLoad_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdLoadFail_Lua)
      GH_LUA_SLOT(BannerCallback, OnAdCloseButtonTapped_Lua);
  // The same pattern as the other listeners: a slot missing from this list would still be relayed
  // to, but scripts could not set it.
  ns.Class<ATNativeCallbackListener>("ATNativeCallbackListener")
      .Constructor<luart::Ctor<>>()
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdLoaded_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdLoadFail_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdImpressed_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdClicked_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdVideoStart_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdVideoEnd_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdVideoProgress_Lua)
      GH_LUA_SLOT(ATNativeCallbackListener, OnAdCloseButtonClicked_Lua);

  // Kind, setter and script name have to agree on each of these lines. The compiler does not
  // compare K with Set, so a mismatched pair would build and register the listener for another
  // kind.
  BindAdObject<AdKind::RewardedVideo, &SetRewarded>(ns, "ATRewardedVideo");
  BindAdObject<AdKind::Interstitial, &SetInterstitial>(ns, "ATInterstitialAd");
  // The flag adds hideAd, so scripts have ATBannerAd.hideAd but no such function on the other
  // three.
  BindAdObject<AdKind::Banner, &SetBanner>(ns, "ATBannerAd", true);
  BindAdObject<AdKind::Native, &SetNative>(ns, "ATNativeAd");
}

}  // namespace AppFramework
