#pragma once
// AppsFlyerAndroid: the device variant of the bridge. Each operation calls one static method of
// the plugin's Java class "com.appsflyer.plugin.AppsFlyerPlugin" through the engine's Java
// bridge, or stores a listener in the receiver. The class handle is opened for each call and
// released afterwards, also when the call failed; a failure (class or method missing, a Java
// exception) then reaches the caller as device::JavaException (a Lua error from a script).
// Arguments go as received: an absent text is Java's null. Only Init logs.
//
// Class initialisation, once per process before the first object (so at the first
// AppsFlyerSDK::GetInstance): logs "static AppsFlyerAndroid", runs InitCallbackManager, logs
// "static AppsFlyerAndroid success". Main thread.
#include <cstdint>

#include "platform/device/java_bridge.h"
#include "sdk/apps_flyer_base.h"

namespace AppFramework {

class AppsFlyerAndroid : public AppsFlyerBase {
 public:
  static constexpr const char* kJavaClass = "com.appsflyer.plugin.AppsFlyerPlugin";

  AppsFlyerAndroid();

  // A new java.util.HashMap holding the map's entries as Strings; the caller owns the
  // returned local reference.
  static device::JavaRef CreateJavaMapFromDictainary(const TextMap& data);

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

 private:
  static void ClassInit();
};

}  // namespace AppFramework
