/*
 * Pairs each SDK callback with a public Lua slot: callback onX is relayed to slot OnX_Lua of the
 * same object. Scripts fill the slots, the SDK calls the overrides, and the bodies in
 * ad_listeners.cpp join the two. The slots are public because the Lua binding reaches them through
 * member pointers. A further callback needs four things kept in step: a slot, an override, a body
 * that relays to that slot, and an entry in ad_listeners_lua.cpp, without which scripts cannot set
 * it.
 */
#pragma once
// The ad SDK's listeners, one class per ad kind: ATCallbackListener (rewarded video),
// InterstitalCallback (interstitial; the name is spelled so), BannerCallback (banner) and
// ATNativeCallbackListener (native ads). Each implements the SDK's listener interface and
// forwards every callback, after its one log line, to the Lua function in the matching
// property through the main-thread relay (main_thread_relay.h): texts as strings (nil when
// absent), isReward as a boolean, progress as a number, the callback information as the SDK's
// object. They hold nothing else and decide nothing; the SDK calls them on its own threads.
#include "platform/device/ad_sdk.h"
#include "sdk/lua_function_slot.h"

namespace AppFramework {

using AdText = device::ads::Text;
using AdInfo = device::ads::Info;

// One object serves all placements of its kind that the SDK reports to it; the id in the first
// argument is what tells them apart.
class ATCallbackListener : public device::ads::RewardedVideoListener {
 public:
  // The binding uses the member's name as the Lua property name, so renaming a slot also changes
  // what scripts must write.
  LuaFunctionSlot OnRewardedVideoAdLoaded_Lua;
  LuaFunctionSlot OnRewardedVideoAdLoadFail_Lua;
  LuaFunctionSlot OnRewardedVideoAdPlayStart_Lua;
  LuaFunctionSlot OnRewardedVideoAdPlayEnd_Lua;
  LuaFunctionSlot OnRewardedVideoAdPlayFail_Lua;
  // Called with id, isReward, information. The boolean comes second, where the start, end and
  // click slots have the information.
  LuaFunctionSlot OnRewardedVideoAdPlayClosed_Lua;
  LuaFunctionSlot OnRewardedVideoAdPlayClicked_Lua;
  LuaFunctionSlot OnReward_Lua;

  // Marked override, as are the others, so a signature that no longer matches the SDK's interface
  // fails to compile instead of silently never being called.
  void onRewardedVideoAdLoaded(const AdText& placementId) override;
  void onRewardedVideoAdLoadFail(const AdText& placementId, const AdText& code, const AdText& message) override;
  void onRewardedVideoAdPlayStart(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onRewardedVideoAdPlayEnd(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onRewardedVideoAdPlayFail(const AdText& placementId, const AdText& code, const AdText& message) override;
  void onRewardedVideoAdPlayClosed(const AdText& placementId, bool isReward, const AdInfo& callbackInfo) override;
  void onRewardedVideoAdPlayClicked(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onReward(const AdText& placementId, const AdInfo& callbackInfo) override;
};

// The class name is also the name scripts use to construct it, so its spelling is part of the
// script interface.
class InterstitalCallback : public device::ads::InterstitialListener {
 public:
  LuaFunctionSlot OnInterstitialAdClick_Lua;
  LuaFunctionSlot OnInterstitialAdClose_Lua;
  LuaFunctionSlot OnInterstitialAdEndPlayingVideo_Lua;
  // Called with id, code and message, like the load failure slot.
  LuaFunctionSlot OnInterstitialAdFailedToPlayVideo_Lua;
  LuaFunctionSlot OnInterstitialAdLoad_Lua;
  LuaFunctionSlot OnInterstitialAdLoadFail_Lua;
  LuaFunctionSlot OnInterstitialAdShow_Lua;
  LuaFunctionSlot OnInterstitialAdStartPlayingVideo_Lua;
  // Called with the id only; a handler shared with the other failure slots finds its code and
  // message nil.
  LuaFunctionSlot OnInterstitialAdFailedToShow_Lua;

  void onInterstitialAdLoad(const AdText& placementId) override;
  void onInterstitialAdLoadFail(const AdText& placementId, const AdText& code, const AdText& message) override;
  void onInterstitialAdShow(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onInterstitialAdFailedToShow(const AdText& placementId) override;
  void onInterstitialAdClose(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onInterstitialAdClick(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onInterstitialAdStartPlayingVideo(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onInterstitialAdEndPlayingVideo(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onInterstitialAdFailedToPlayVideo(const AdText& placementId, const AdText& code, const AdText& message) override;
};

// Several slot names differ from those of the native listener by an ending only: OnAdLoad_Lua here
// is OnAdLoaded_Lua there, and OnAdClick_Lua is OnAdClicked_Lua. OnAdLoadFail_Lua exists in both
// classes.
class BannerCallback : public device::ads::BannerListener {
 public:
  LuaFunctionSlot OnAdAutoRefresh_Lua;
  // Called with id, code and message, while the slot for a successful refresh gets the id and the
  // information.
  LuaFunctionSlot OnAdAutoRefreshFail_Lua;
  LuaFunctionSlot OnAdClick_Lua;
  LuaFunctionSlot OnAdClose_Lua;
  LuaFunctionSlot OnAdImpress_Lua;
  LuaFunctionSlot OnAdLoad_Lua;
  LuaFunctionSlot OnAdLoadFail_Lua;
  // Gets the callback information as well as the id; OnAdClose_Lua gets the id alone.
  LuaFunctionSlot OnAdCloseButtonTapped_Lua;

  void onAdLoad(const AdText& placementId) override;
  void onAdLoadFail(const AdText& placementId, const AdText& code, const AdText& message) override;
  void onAdImpress(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onAdClick(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onAdAutoRefresh(const AdText& placementId, const AdInfo& callbackInfo) override;
  void onAdAutoRefreshFail(const AdText& placementId, const AdText& code, const AdText& message) override;
  void onAdClose(const AdText& placementId) override;
  void onAdCloseButtonTapped(const AdText& placementId, const AdInfo& callbackInfo) override;
};

// The first argument is named unitId here instead of placementId, but it is relayed in the same
// way, as the first Lua argument.
class ATNativeCallbackListener : public device::ads::NativeListener {
 public:
  LuaFunctionSlot OnAdLoaded_Lua;
  LuaFunctionSlot OnAdLoadFail_Lua;
  LuaFunctionSlot OnAdImpressed_Lua;
  LuaFunctionSlot OnAdClicked_Lua;
  LuaFunctionSlot OnAdVideoStart_Lua;
  LuaFunctionSlot OnAdVideoEnd_Lua;
  // The one slot of this class that receives a number: it is called with the id and the progress.
  LuaFunctionSlot OnAdVideoProgress_Lua;
  LuaFunctionSlot OnAdCloseButtonClicked_Lua;

  void onAdLoaded(const AdText& unitId) override;
  void onAdLoadFail(const AdText& unitId, const AdText& code, const AdText& message) override;
  void onAdImpressed(const AdText& unitId, const AdInfo& callbackInfo) override;
  void onAdClicked(const AdText& unitId, const AdInfo& callbackInfo) override;
  void onAdVideoStart(const AdText& unitId) override;
  void onAdVideoEnd(const AdText& unitId) override;
  void onAdVideoProgress(const AdText& unitId, int32_t progress) override;
  void onAdCloseButtonClicked(const AdText& unitId, const AdInfo& callbackInfo) override;
};

}  // namespace AppFramework
