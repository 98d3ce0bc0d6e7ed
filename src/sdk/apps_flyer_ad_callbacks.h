#pragma once
// The listeners of the platform plugin's own interstitial and rewarded-video ads. Each
// callback logs its line (literal + gameEntry) and relays its property's function with the
// gameEntry (nil when absent) to the main thread. Scripts make them with New, set the
// properties and register them through the bridge's SetInterstitialAdListener /
// SetRewardedVideoAdListener.
#include "sdk/apps_flyer_base.h"
#include "sdk/lua_function_slot.h"

namespace AppFramework {

class AppsFlyerRewardedVideoAdCallBack : public RewardedVideoAdListener {
 public:
  void onRewardedVideoAdPlayStart(const OptionalText& gameEntry) override;
  void onRewardedVideoAdClosed(const OptionalText& gameEntry) override;
  void onRewardedVideoAdPlayClicked(const OptionalText& gameEntry) override;
  void onReward(const OptionalText& gameEntry) override;

  LuaFunctionSlot OnRewardedVideoAdPlayStart_Lua;
  LuaFunctionSlot OnRewardedVideoAdClosed_Lua;
  LuaFunctionSlot OnRewardedVideoAdPlayClicked_Lua;
  LuaFunctionSlot OnReward_Lua;
};

class AppsFlyerInterstitialAdCallBack : public InterstitialAdListener {
 public:
  void onInterstitialAdShow(const OptionalText& gameEntry) override;
  void onInterstitialAdClicked(const OptionalText& gameEntry) override;
  void onInterstitialAdClose(const OptionalText& gameEntry) override;

  LuaFunctionSlot OnInterstitialAdShow_Lua;
  LuaFunctionSlot OnInterstitialAdClicked_Lua;
  LuaFunctionSlot OnInterstitialAdClose_Lua;
};

}  // namespace AppFramework
