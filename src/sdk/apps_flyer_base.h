#pragma once
// The platform plugin's bridge contract (attribution, analytics events, error reports and a
// second set of ads): the listener interfaces through which the plugin's answers come back,
// the records of Init's callbacks, the banner position, and AppsFlyerBase, the abstract bridge.
//
// Variants: AppsFlyerAndroid (apps_flyer_android.h) calls the Java class of the plugin;
// EditorSdkBridge (editor_sdk_bridge.h) logs each call and fakes the plugin's answers.
// AppsFlyerSDK (apps_flyer_sdk.h) is the singleton everybody uses; the project's
// configuration chooses its variant (GH_SDK_BRIDGE).
//
// Texts that the plugin or a script may leave absent are std::optional (nil in Lua). Listener
// and callback slots live in the receiver (apps_flyer_callback_manager.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace AppFramework {

using OptionalText = std::optional<std::string>;

// The plugin's client values: the stuff switch and an invite code.
class ClientListener {
 public:
  virtual ~ClientListener() = default;
  virtual void onStuffTurnChanged(bool isOpen) = 0;
  virtual void onInviteCode(const OptionalText& code) = 0;
};

class BannerAdListener {
 public:
  virtual ~BannerAdListener() = default;
  virtual void onBannerShow(const OptionalText& text) = 0;
  virtual void onBannerClicked(const OptionalText& text) = 0;
  virtual void onBannerClose(const OptionalText& text) = 0;
};

class InterstitialAdListener {
 public:
  virtual ~InterstitialAdListener() = default;
  virtual void onInterstitialAdShow(const OptionalText& gameEntry) = 0;
  virtual void onInterstitialAdClicked(const OptionalText& gameEntry) = 0;
  virtual void onInterstitialAdClose(const OptionalText& gameEntry) = 0;
};

class RewardedVideoAdListener {
 public:
  virtual ~RewardedVideoAdListener() = default;
  virtual void onRewardedVideoAdPlayStart(const OptionalText& gameEntry) = 0;
  virtual void onRewardedVideoAdClosed(const OptionalText& gameEntry) = 0;
  virtual void onRewardedVideoAdPlayClicked(const OptionalText& gameEntry) = 0;
  virtual void onReward(const OptionalText& gameEntry) = 0;
};

enum class BannerADPosition : int32_t { bottomCenter = 1, topCenter = 2 };

// Handed to Init's success callback.
class InitSuccessResult {};

// Handed to Init's failure callback.
class InitFailedResult {
 public:
  InitFailedResult(int32_t code, OptionalText message) : code(code), message(std::move(message)) {}
  int32_t code;
  OptionalText message;
};

using InitSuccessCallback = std::function<void(std::shared_ptr<InitSuccessResult>)>;
using InitFailedCallback = std::function<void(std::shared_ptr<InitFailedResult>)>;
using TextMap = std::map<std::string, std::string>;

class AppsFlyerBase {
 public:
  virtual ~AppsFlyerBase() = default;

  // The plugin version: passed to the plugin by Init and logged by InitCallbackManager.
  static constexpr const char* kPluginVersion = "1.0.6";

  // Logs "InitCallbackManager" and the version line, then creates the scene object
  // "AppsFlyerCallbackManager" with its receiver component; warns when another receiver was
  // there first (which stays the receiver). Main thread, with a running engine.
  static void InitCallbackManager();

  // The operations, in slot order. The three ad-listener setters are the same for both
  // variants and live here: each stores the listener in the receiver's class-wide slot
  // (replacing the one there; an absent one clears it). The client listener's setter stays
  // the variants' own: the device variant replays what the receiver holds, the editor
  // variant does not.
  virtual void Init(InitSuccessCallback onSuccess, InitFailedCallback onFailed) = 0;
  virtual void SetClientListener(std::shared_ptr<ClientListener> listener) = 0;
  virtual void SetBannerAdListener(std::shared_ptr<BannerAdListener> listener);
  virtual void ShowBannerAd(BannerADPosition position) = 0;
  virtual void DismissBannerAd() = 0;
  virtual void SetInterstitialAdListener(std::shared_ptr<InterstitialAdListener> listener);
  virtual bool HasInterstitialAd(const OptionalText& gameEntry) = 0;
  virtual void ShowInterstitialAd(const OptionalText& gameEntry) = 0;
  virtual void SetRewardedVideoAdListener(std::shared_ptr<RewardedVideoAdListener> listener);
  virtual bool HasRewardedVideoAd(const OptionalText& gameEntry) = 0;
  virtual void ShowRewardedVideoAd(const OptionalText& gameEntry) = 0;
  virtual void LogEvent(const OptionalText& name) = 0;
  virtual void LogEventStatus(const OptionalText& name, const OptionalText& value) = 0;
  virtual void ReportError(const OptionalText& message, const OptionalText& title) = 0;
  virtual void OnEventK(const OptionalText& name) = 0;
  virtual void OnEventKV(const OptionalText& name, const OptionalText& value) = 0;
  virtual void OnEventKMap(const OptionalText& name, const TextMap& data) = 0;
  virtual void OnEventKMapValue(const OptionalText& name, const TextMap& data, int32_t value) = 0;
};

// The compact JSON object text of a text map: one member per entry in the map's order, no
// white space, "{}" when empty. Invalid UTF-8 is replaced (U+FFFD), never thrown.
std::string JsonObjectText(const TextMap& data);

}  // namespace AppFramework
