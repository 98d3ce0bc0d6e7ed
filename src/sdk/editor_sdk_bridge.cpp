/*
 * Stands in for the plugin by logging operations and calling the registered listeners itself.
 * Listeners are stored in and read back from the receiver's static slots, so the bridge object
 * holds no state and several bridges share one set. Only the client callbacks are delayed; they
 * need a live receiver to run their coroutines, whereas ad answers happen inside the Show or
 * Dismiss call.
 */
#include "sdk/editor_sdk_bridge.h"

#include <mutex>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/task.h"
#include "sdk/apps_flyer_callback_manager.h"

namespace AppFramework {
namespace {

using Receiver = AppsFlyerCallbackManager;

std::string T(const OptionalText& text) { return text.value_or(""); }

// One delayed call: waits `time` seconds of game time, then calls `action` once.
engine::Task DelayedAction(float time, std::function<void()> action) {
  co_await engine::WaitForSeconds{time};
  action();
}

// The two fixed actions: each reads the client listener when it runs.
void EarlyAction() {
  if (auto listener = Receiver::AppsFlyerClientListener()) {
    listener->onStuffTurnChanged(false);
    listener->onInviteCode(std::string("test_inviteCode"));
  }
}
void LateAction() {
  if (auto listener = Receiver::AppsFlyerClientListener()) listener->onStuffTurnChanged(true);
}

}  // namespace

EditorSdkBridge::EditorSdkBridge() {
  // The receiver runs the delayed actions: made with the first editor bridge.
  static std::once_flag once;
  // If InitCallbackManager throws, the flag stays unset and the next bridge tries again. After a
  // success it is not repeated, so a receiver destroyed later is not replaced by making another
  // bridge.
  std::call_once(once, [] { InitCallbackManager(); });
}

void EditorSdkBridge::RunDelayed(float seconds, std::function<void()> action) {
  Receiver* receiver = Receiver::Instance();
  if (!receiver) {
    throw std::runtime_error(
        "EditorSdkBridge: no live AppsFlyerCallbackManager to run the delayed client callbacks "
        "(the scene object \"AppsFlyerCallbackManager\" was destroyed)");
  }
  receiver->StartCoroutine(DelayedAction(seconds, std::move(action)));
}

// The failure callback is unnamed because this variant never reports failure. Both delays count
// from this call, so the second action comes 6.5 s after the first, not 8 s. A client listener set
// within the first 1.5 s still gets both, and every further Init schedules another pair.
void EditorSdkBridge::Init(InitSuccessCallback onSuccess, InitFailedCallback) {
  if (onSuccess) onSuccess(std::make_shared<InitSuccessResult>());
  RunDelayed(1.5f, &EarlyAction);
  RunDelayed(8.0f, &LateAction);
}

void EditorSdkBridge::SetClientListener(std::shared_ptr<ClientListener> l) { Receiver::StoreClientListener(std::move(l)); }

void EditorSdkBridge::ShowBannerAd(BannerADPosition) {
  engine::Log::Info("ShowBannerAd");
  // With no listener registered, the operation ends after its log line.
  if (auto l = Receiver::AppsFlyerBannerAdListener()) {
    l->onBannerShow(std::string("editor"));
    l->onBannerClicked(std::string("editor"));
  }
}

void EditorSdkBridge::DismissBannerAd() {
  engine::Log::Info("ShowBannerAd");
  if (auto l = Receiver::AppsFlyerBannerAdListener()) l->onBannerClose(std::string("editor"));
}

bool EditorSdkBridge::HasInterstitialAd(const OptionalText&) { return true; }

void EditorSdkBridge::ShowInterstitialAd(const OptionalText& gameEntry) {
  engine::Log::Info("ShowInterstitialAd");
  if (auto l = Receiver::AppsFlyerInterstitialAdListener()) {
    l->onInterstitialAdShow(gameEntry);
    l->onInterstitialAdClicked(gameEntry);
    l->onInterstitialAdClose(gameEntry);
  }
}

bool EditorSdkBridge::HasRewardedVideoAd(const OptionalText&) { return true; }

// The reward is reported before the close, so a script that settles the reward in its close
// handler already knows of it. gameEntry is handed on as received, absent or not.
void EditorSdkBridge::ShowRewardedVideoAd(const OptionalText& gameEntry) {
  engine::Log::Info("ShowRewardVideoAd");
  if (auto l = Receiver::AppsFlyerRewardedVideoAdListener()) {
    l->onRewardedVideoAdPlayStart(gameEntry);
    l->onRewardedVideoAdPlayClicked(gameEntry);
    l->onReward(gameEntry);
    l->onRewardedVideoAdClosed(gameEntry);
  }
}

void EditorSdkBridge::LogEvent(const OptionalText& name) { engine::Log::Info("LogEvent name " + T(name)); }
void EditorSdkBridge::LogEventStatus(const OptionalText& name, const OptionalText& value) {
  engine::Log::Info("LogEventStatus name: " + T(name) + " value: " + T(value));
}
void EditorSdkBridge::ReportError(const OptionalText& message, const OptionalText& title) {
  engine::Log::Info("ReportError msg: " + T(message) + " title: " + T(title));
}
void EditorSdkBridge::OnEventK(const OptionalText& name) { engine::Log::Info("OnEventK name " + T(name)); }
void EditorSdkBridge::OnEventKV(const OptionalText& name, const OptionalText& value) {
  engine::Log::Info("OnEventKV name: " + T(name) + " value: " + T(value));
}
// The two map operations write the entries as one JSON object, keeping each event on a single log
// call.
void EditorSdkBridge::OnEventKMap(const OptionalText& name, const TextMap& data) {
  engine::Log::Info("OnEventKMap name: " + T(name) + " data: " + JsonObjectText(data));
}
void EditorSdkBridge::OnEventKMapValue(const OptionalText& name, const TextMap& data, int32_t value) {
  engine::Log::Info("OnEventValue name: " + T(name) + " data: " + JsonObjectText(data) + " value " +
                    std::to_string(value));
}

}  // namespace AppFramework
