/*
 * Connects the ad listener interfaces to Lua: each override hands its log literal, its own
 * function slot and the received text to Relay, which writes the log line and then passes slot and
 * text to RelayLuaCall. The overrides keep no state of their own beyond the slots that scripts
 * fill.
 */
#include "sdk/apps_flyer_ad_callbacks.h"

#include "platform/engine/base/log.h"
#include "sdk/main_thread_relay.h"

namespace AppFramework {
namespace {
// An absent text is logged as an empty one but relayed as the empty optional, so the receiving
// side can still tell absent from "". onReward without a text logs just "onReward :".
void Relay(const char* literal, const LuaFunctionSlot& slot, const OptionalText& gameEntry) {
  engine::Log::Info(literal + gameEntry.value_or(""));
  RelayLuaCall(slot, gameEntry);
}
}  // namespace

void AppsFlyerRewardedVideoAdCallBack::onRewardedVideoAdPlayStart(const OptionalText& e) {
  Relay("onRewardedVideoAdPlayStart :", OnRewardedVideoAdPlayStart_Lua, e);
}
void AppsFlyerRewardedVideoAdCallBack::onRewardedVideoAdClosed(const OptionalText& e) {
  Relay("onRewardedVideoAdClosed :", OnRewardedVideoAdClosed_Lua, e);
}
void AppsFlyerRewardedVideoAdCallBack::onRewardedVideoAdPlayClicked(const OptionalText& e) {
  Relay("onRewardedVideoAdPlayClicked :", OnRewardedVideoAdPlayClicked_Lua, e);
}
void AppsFlyerRewardedVideoAdCallBack::onReward(const OptionalText& e) { Relay("onReward :", OnReward_Lua, e); }

void AppsFlyerInterstitialAdCallBack::onInterstitialAdShow(const OptionalText& e) {
  Relay("onInterstitialAdShow :", OnInterstitialAdShow_Lua, e);
}
void AppsFlyerInterstitialAdCallBack::onInterstitialAdClicked(const OptionalText& e) {
  Relay("onInterstitialAdClicked :", OnInterstitialAdClicked_Lua, e);
}
void AppsFlyerInterstitialAdCallBack::onInterstitialAdClose(const OptionalText& e) {
  Relay("onInterstitialAdClose :", OnInterstitialAdClose_Lua, e);
}

}  // namespace AppFramework
