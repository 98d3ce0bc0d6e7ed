#pragma once
// EditorSdkBridge: the bridge variant for runs without the platform plugin. It keeps the
// bridge's contract so that scripts run unchanged: the ad and event operations log a line,
// the ad operations answer at once through the registered listeners (shown and clicked, and
// for interstitials and rewarded videos closed), both availability questions answer true, and
// Init reports success at once and then plays the client callbacks after 1.5 s (switch false,
// invite code "test_inviteCode") and 8 s (switch true) of game time. It calls no Java class.
//
// Its listeners and callbacks live in the receiver's class-wide slots, as the device
// variant's do. The delayed actions run as tasks of the live receiver (RunDelayed), so the
// first EditorSdkBridge creates the receiver (InitCallbackManager); without a live receiver
// Init throws std::runtime_error (a Lua error for a script) after the success callback ran.
// Everything runs on the calling thread (normally the main thread).
#include <functional>

#include "sdk/apps_flyer_base.h"

namespace AppFramework {

class EditorSdkBridge : public AppsFlyerBase {
 public:
  EditorSdkBridge();

  // Runs `action` after `seconds` of game time as a task of the live receiver; throws
  // std::runtime_error when there is none.
  static void RunDelayed(float seconds, std::function<void()> action);

  void Init(InitSuccessCallback onSuccess, InitFailedCallback onFailed) override;
  void SetClientListener(std::shared_ptr<ClientListener> listener) override;
  void ShowBannerAd(BannerADPosition position) override;
  void DismissBannerAd() override;
  bool HasInterstitialAd(const OptionalText& gameEntry) override;
  void ShowInterstitialAd(const OptionalText& gameEntry) override;
  bool HasRewardedVideoAd(const OptionalText& gameEntry) override;
  void ShowRewardedVideoAd(const OptionalText& gameEntry) override;
  void LogEvent(const OptionalText& name) override;
  void LogEventStatus(const OptionalText& name, const OptionalText& value) override;
  void ReportError(const OptionalText& message, const OptionalText& title) override;
  void OnEventK(const OptionalText& name) override;
  void OnEventKV(const OptionalText& name, const OptionalText& value) override;
  void OnEventKMap(const OptionalText& name, const TextMap& data) override;
  void OnEventKMapValue(const OptionalText& name, const TextMap& data, int32_t value) override;
};

}  // namespace AppFramework
