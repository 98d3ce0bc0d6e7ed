/*
 * Turns each ad SDK callback into one log line followed by one relayed Lua call. The methods share
 * one shape: build the line, write it, then hand the matching slot and the callback's arguments to
 * RelayLuaCall in the order they came. The line is for reading only and may leave arguments out,
 * while Lua gets them all. Absent texts become empty in the log but are relayed untouched. Nothing
 * is remembered between callbacks, so their sequence is left to the script to interpret.
 */
#include "sdk/ad_listeners.h"

#include "platform/engine/base/log.h"
#include "sdk/main_thread_relay.h"

namespace AppFramework {
namespace {

// An absent argument adds nothing to a log line.
std::string T(const AdText& text) { return text.value_or(""); }
// Failures are written at the same Info level as successes, so only the text of a line tells them
// apart.
void Line(const std::string& text) { engine::Log::Info(text); }

}  // namespace

// ---- ATCallbackListener: the rewarded-video lines carry no placement id ----

void ATCallbackListener::onRewardedVideoAdLoaded(const AdText& id) {
  // The id is missing from the line only; the Lua function still receives it.
  Line("Developer onRewardedVideoAdLoaded------");
  RelayLuaCall(OnRewardedVideoAdLoaded_Lua, id);
}
void ATCallbackListener::onRewardedVideoAdLoadFail(const AdText& id, const AdText& code, const AdText& message) {
  // With code "7" and no message the line ends in "------:code7--message:". The colon stands
  // before "code" here and after it in the play failure line, so a log search needs both patterns.
  Line("Developer onRewardedVideoAdLoadFail------:code" + T(code) + "--message:" + T(message));
  RelayLuaCall(OnRewardedVideoAdLoadFail_Lua, id, code, message);
}
void ATCallbackListener::onRewardedVideoAdPlayStart(const AdText& id, const AdInfo& info) {
  Line("Developer onRewardedVideoAdPlayStart------");
  RelayLuaCall(OnRewardedVideoAdPlayStart_Lua, id, info);
}
void ATCallbackListener::onRewardedVideoAdPlayEnd(const AdText& id, const AdInfo& info) {
  Line("Developer onRewardedVideoAdPlayEnd------");
  RelayLuaCall(OnRewardedVideoAdPlayEnd_Lua, id, info);
}
void ATCallbackListener::onRewardedVideoAdPlayFail(const AdText& id, const AdText& code, const AdText& message) {
  Line("Developer onRewardedVideoAdPlayFail------code:" + T(code) + "---message:" + T(message));
  RelayLuaCall(OnRewardedVideoAdPlayFail_Lua, id, code, message);
}
void ATCallbackListener::onRewardedVideoAdPlayClosed(const AdText& id, bool isReward, const AdInfo& info) {
  // The std::string is needed because two character pointers cannot be added. The log shows "True"
  // or "False" as text, while Lua receives the boolean itself.
  Line(std::string("Developer onRewardedVideoAdPlayClosed------isReward:") + (isReward ? "True" : "False"));
  RelayLuaCall(OnRewardedVideoAdPlayClosed_Lua, id, isReward, info);
}
void ATCallbackListener::onRewardedVideoAdPlayClicked(const AdText& id, const AdInfo& info) {
  // The logged name reads onRewardVideoAdPlayClicked, so a search for the method's own name does
  // not find this line.
  Line("Developer onRewardVideoAdPlayClicked------");
  RelayLuaCall(OnRewardedVideoAdPlayClicked_Lua, id, info);
}
// Reward news can reach Lua through this slot and through isReward in the closed callback. Nothing
// here links the two; the script decides which one counts.
void ATCallbackListener::onReward(const AdText& id, const AdInfo& info) {
  Line("Developer onReward------");
  RelayLuaCall(OnReward_Lua, id, info);
}

// ---- InterstitalCallback ----

void InterstitalCallback::onInterstitialAdLoad(const AdText& id) {
  // From here on the id closes the line or precedes the code; when it is absent, the line simply
  // ends after the colon.
  Line("Developer callback onInterstitialAdLoad :" + T(id));
  RelayLuaCall(OnInterstitialAdLoad_Lua, id);
}
void InterstitalCallback::onInterstitialAdLoadFail(const AdText& id, const AdText& code, const AdText& message) {
  // With id "p1", code "7" and no message the line ends in ":p1--code:7--msg:".
  Line("Developer callback onInterstitialAdLoadFail :" + T(id) + "--code:" + T(code) + "--msg:" + T(message));
  RelayLuaCall(OnInterstitialAdLoadFail_Lua, id, code, message);
}
void InterstitalCallback::onInterstitialAdShow(const AdText& id, const AdInfo& info) {
  Line("Developer callback onInterstitialAdShow :" + T(id));
  RelayLuaCall(OnInterstitialAdShow_Lua, id, info);
}
// Only the id arrives here, so unlike the load failure there is no code or message to pass to Lua.
void InterstitalCallback::onInterstitialAdFailedToShow(const AdText& id) {
  Line("Developer callback onInterstitialAdFailedToShow :" + T(id));
  RelayLuaCall(OnInterstitialAdFailedToShow_Lua, id);
}
void InterstitalCallback::onInterstitialAdClose(const AdText& id, const AdInfo& info) {
  Line("Developer callback onInterstitialAdClose :" + T(id));
  RelayLuaCall(OnInterstitialAdClose_Lua, id, info);
}
void InterstitalCallback::onInterstitialAdClick(const AdText& id, const AdInfo& info) {
  Line("Developer callback onInterstitialAdClick :" + T(id));
  RelayLuaCall(OnInterstitialAdClick_Lua, id, info);
}
// Start and end are relayed independently; an end without a start, or the reverse, is passed on
// just as it came.
void InterstitalCallback::onInterstitialAdStartPlayingVideo(const AdText& id, const AdInfo& info) {
  Line("Developer callback onInterstitialAdStartPlayingVideo :" + T(id));
  RelayLuaCall(OnInterstitialAdStartPlayingVideo_Lua, id, info);
}
void InterstitalCallback::onInterstitialAdEndPlayingVideo(const AdText& id, const AdInfo& info) {
  Line("Developer callback onInterstitialAdEndPlayingVideo :" + T(id));
  RelayLuaCall(OnInterstitialAdEndPlayingVideo_Lua, id, info);
}
// A failure of the video has a slot of its own and, unlike the failure to show, brings a code and
// a message.
void InterstitalCallback::onInterstitialAdFailedToPlayVideo(const AdText& id, const AdText& code,
                                                            const AdText& message) {
  Line("Developer callback onInterstitialAdFailedToPlayVideo :" + T(id) + "--code:" + T(code) + "--msg:" + T(message));
  RelayLuaCall(OnInterstitialAdFailedToPlayVideo_Lua, id, code, message);
}

// ---- BannerCallback: the load-failure line keeps its doubled colon and trailing blank ----

void BannerCallback::onAdLoad(const AdText& id) {
  // Banner lines begin with "Developer callback" and native ones with "Developer" alone. That word
  // separates the two onAdLoadFail lines, whose method names are equal.
  Line("Developer callback onAdLoad :" + T(id));
  RelayLuaCall(OnAdLoad_Lua, id);
}
void BannerCallback::onAdLoadFail(const AdText& id, const AdText& code, const AdText& message) {
  // With id "b1", code "2" and no message this gives "onAdLoadFail : : b1--code:2--msg:".
  Line("Developer callback onAdLoadFail : : " + T(id) + "--code:" + T(code) + "--msg:" + T(message));
  RelayLuaCall(OnAdLoadFail_Lua, id, code, message);
}
void BannerCallback::onAdImpress(const AdText& id, const AdInfo& info) {
  Line("Developer callback onAdImpress :" + T(id));
  RelayLuaCall(OnAdImpress_Lua, id, info);
}
void BannerCallback::onAdClick(const AdText& id, const AdInfo& info) {
  Line("Developer callback onAdClick :" + T(id));
  RelayLuaCall(OnAdClick_Lua, id, info);
}
// A refresh has its own success and failure slots, so a script that sets only the load slots hears
// nothing of this callback.
void BannerCallback::onAdAutoRefresh(const AdText& id, const AdInfo& info) {
  Line("Developer callback onAdAutoRefresh :" + T(id));
  RelayLuaCall(OnAdAutoRefresh_Lua, id, info);
}
void BannerCallback::onAdAutoRefreshFail(const AdText& id, const AdText& code, const AdText& message) {
  Line("Developer callback onAdAutoRefreshFail : " + T(id) + "--code:" + T(code) + "--msg:" + T(message));
  RelayLuaCall(OnAdAutoRefreshFail_Lua, id, code, message);
}
// Relays the id alone, while the close button callback below also carries the callback
// information. They fill separate slots, so a script interested in both must set both.
void BannerCallback::onAdClose(const AdText& id) {
  Line("Developer callback onAdClose :" + T(id));
  RelayLuaCall(OnAdClose_Lua, id);
}
void BannerCallback::onAdCloseButtonTapped(const AdText& id, const AdInfo& info) {
  Line("Developer callback onAdCloseButtonTapped :" + T(id));
  RelayLuaCall(OnAdCloseButtonTapped_Lua, id, info);
}

// ---- ATNativeCallbackListener ----

void ATNativeCallbackListener::onAdLoaded(const AdText& id) {
  // The native lines put dashes before the colon: for id "n1" this one ends in
  // "onAdLoaded------:n1".
  Line("Developer onAdLoaded------:" + T(id));
  RelayLuaCall(OnAdLoaded_Lua, id);
}
void ATNativeCallbackListener::onAdLoadFail(const AdText& id, const AdText& code, const AdText& message) {
  Line("Developer onAdLoadFail------:" + T(id) + "--code:" + T(code) + "--msg:" + T(message));
  RelayLuaCall(OnAdLoadFail_Lua, id, code, message);
}
void ATNativeCallbackListener::onAdImpressed(const AdText& id, const AdInfo& info) {
  Line("Developer onAdImpressed------:" + T(id));
  RelayLuaCall(OnAdImpressed_Lua, id, info);
}
void ATNativeCallbackListener::onAdClicked(const AdText& id, const AdInfo& info) {
  Line("Developer onAdClicked------:" + T(id));
  RelayLuaCall(OnAdClicked_Lua, id, info);
}
// The two video callbacks bring no callback information, so their Lua functions get a single
// argument.
void ATNativeCallbackListener::onAdVideoStart(const AdText& id) {
  Line("Developer onAdVideoStart------:" + T(id));
  RelayLuaCall(OnAdVideoStart_Lua, id);
}
void ATNativeCallbackListener::onAdVideoEnd(const AdText& id) {
  Line("Developer onAdVideoEnd------:" + T(id));
  RelayLuaCall(OnAdVideoEnd_Lua, id);
}
// The number goes to Lua but not into the log, where repeated reports for one id therefore look
// the same.
void ATNativeCallbackListener::onAdVideoProgress(const AdText& id, int32_t progress) {
  Line("Developer onAdVideoProgress------:" + T(id));
  RelayLuaCall(OnAdVideoProgress_Lua, id, progress);
}
// Unlike the video callbacks above, this one again passes the callback information as second
// argument.
void ATNativeCallbackListener::onAdCloseButtonClicked(const AdText& id, const AdInfo& info) {
  Line("Developer onAdCloseButtonClicked------:" + T(id));
  RelayLuaCall(OnAdCloseButtonClicked_Lua, id, info);
}

}  // namespace AppFramework
