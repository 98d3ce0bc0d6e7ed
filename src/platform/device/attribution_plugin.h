#pragma once
// The stand-in attribution plugin: the Java class "com.appsflyer.plugin.AppsFlyerPlugin"
// behind the Java bridge, which answers the host by named messages to the scene object
// "AppsFlyerCallbackManager" (engine/native_message.h), from its own thread.
//
// While an AttributionPlugin object lives, the class exists with these static methods:
//   init (Ljava/lang/String;)V                  answers "onPluginInitSuccess" with "", or
//                                               "onPluginInitFailed" with the failure text
//                                               (set_init_failure)
//   showBannerAd (I)V                           answers "onBannerShow" with "banner"
//   dismissBannerAd ()V                         answers "onBannerClose" with "banner"
//   hasInterstitialAd (Ljava/lang/String;)Z     set_ads_ready (true at first)
//   showInterstitialAd (Ljava/lang/String;)V    answers "onInterstitialAdShow", then
//                                               "onInterstitialAdClose", with the entry
//   hasRewardedVideoAd (Ljava/lang/String;)Z    set_ads_ready
//   showRewardedVideoAd (Ljava/lang/String;)V   answers "onRewardedVideoAdPlayStart",
//                                               "onReward", "onRewardedVideoAdClosed", with
//                                               the entry
//   logEvent (S)V, logEventStatus (SS)V, reportError (S)V, onEvent (S)V and (SS)V,
//   onEventMap (SS)V, onEventValue (SSI)V       recorded only (the bridge's journal)
// Answers go out on the plugin's thread (thread()); Flush() waits for them. Send() sends any
// message at once from the calling thread, as the Java half does when its SDK reports the
// stuff switch or an invite code. Only the message names of the host's receiver are sent
// (MessageNames); any other name is dropped with a warning.
//
// The plugin invents no key or user identifier and logs none of its arguments.
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/device/worker_queue.h"

namespace device {

class AttributionPlugin {
 public:
  static constexpr const char* kClassName = "com.appsflyer.plugin.AppsFlyerPlugin";
  static constexpr const char* kCallbackObject = "AppsFlyerCallbackManager";

  AttributionPlugin();
  ~AttributionPlugin();  // flushes, then removes the class
  AttributionPlugin(const AttributionPlugin&) = delete;
  AttributionPlugin& operator=(const AttributionPlugin&) = delete;

  // The messages the host's receiver takes, in its order.
  static const std::vector<std::string>& MessageNames();

  // Sends a message to "AppsFlyerCallbackManager" from the calling thread; false when it was
  // dropped (a name not in MessageNames, or the engine found no receiver).
  static bool Send(std::string_view message, const std::optional<std::string>& text);
  // The same from the plugin's own thread, after what is queued.
  void Post(std::string message, std::optional<std::string> text);
  void Flush() { queue_.Flush(); }
  std::thread::id thread() const { return queue_.id(); }

  // init answers "onPluginInitFailed" with this text; nullopt: success (the default).
  void set_init_failure(std::optional<std::string> message);
  void set_ads_ready(bool ready);

 private:
  struct State;
  std::shared_ptr<State> state_;
  WorkerQueue queue_{"attribution plugin"};
};

}  // namespace device
