/*
 * Plays the part of a Java plugin class: the constructor registers handlers for its static methods
 * with JavaBridge, and the init and show handlers answer with text messages to the engine. Such a
 * message goes from the handler to Post(), which queues it, and then to Send(), which checks the
 * name and hands it to NativeMessages. The setters change a State shared with the handlers and
 * read during each call, so a new setting applies from the next Java call.
 */
#include "platform/device/attribution_plugin.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/device/java_bridge.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/native_message.h"

namespace device {

// Held by shared_ptr, so a handler's copy keeps it alive independently of the plugin. The mutex
// guards init_failure; ads_ready is a lone flag, for which an atomic is enough.
struct AttributionPlugin::State {
  std::mutex mutex;
  std::optional<std::string> init_failure;
  std::atomic<bool> ads_ready{true};
};

namespace {

// Takes a plain string or a reference that resolves to an object; anything else becomes an empty
// text.
std::string TextOf(const JavaValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* ref = std::get_if<JavaRef>(&v))
    if (auto object = JavaBridge::Resolve(*ref)) return object->text;
  return {};
}

std::optional<std::string> OptionalTextOf(const JavaValue& v) {
  // Null must be caught before TextOf(), which would return an empty text and lose the difference.
  if (const auto* ref = std::get_if<JavaRef>(&v); ref && !*ref) return std::nullopt;  // Java's null
  return TextOf(v);
}

}  // namespace

// Send() drops a message whose name is not in this list, so a new Post() call needs its name added
// here too.
const std::vector<std::string>& AttributionPlugin::MessageNames() {
  static const std::vector<std::string> names = {
      "onPluginInitSuccess",        "onPluginInitFailed",     "onStuffTurnChanged",    "onInviteCode",
      "onBannerShow",               "onBannerClicked",        "onBannerClose",         "onInterstitialAdShow",
      "onInterstitialAdClicked",    "onInterstitialAdClose",  "onRewardedVideoAdPlayStart",
      "onRewardedVideoAdClosed",    "onRewardedVideoAdPlayClicked", "onReward"};
  return names;
}

bool AttributionPlugin::Send(std::string_view message, const std::optional<std::string>& text) {
  const auto& names = MessageNames();
  if (std::find(names.begin(), names.end(), message) == names.end()) {
    engine::Log::Warning("AppsFlyerPlugin: " + std::string(message) + " is not a message of the plugin; dropped");
    return false;
  }
  return engine::NativeMessages::Send(kCallbackObject, message, text);
}

void AttributionPlugin::Post(std::string message, std::optional<std::string> text) {
  queue_.Post([message = std::move(message), text = std::move(text)] { Send(message, text); });
}

void AttributionPlugin::set_init_failure(std::optional<std::string> message) {
  std::lock_guard lock(state_->mutex);
  state_->init_failure = std::move(message);
}

// Changes the answer of the two availability queries only; the show methods post their messages
// whatever it is set to.
void AttributionPlugin::set_ads_ready(bool ready) { state_->ads_ready.store(ready); }

AttributionPlugin::AttributionPlugin() : state_(std::make_shared<State>()) {
  using Args = std::vector<JavaValue>;
  auto none = [](const Args&) -> JavaValue { return {}; };
  std::shared_ptr<State> state = state_;
  JavaBridge::RegisterStaticMethod(kClassName, "init", "(Ljava/lang/String;)V", [this, state](const Args&) -> JavaValue {
    std::optional<std::string> failure;
    {
      std::lock_guard lock(state->mutex);
      // Copied out so that the lock is released before posting.
      failure = state->init_failure;
    }
    if (failure) Post("onPluginInitFailed", *failure);
    else Post("onPluginInitSuccess", std::string());
    return {};
  });
  JavaBridge::RegisterStaticMethod(kClassName, "showBannerAd", "(I)V", [this](const Args&) -> JavaValue {
    Post("onBannerShow", std::string("banner"));
    return {};
  });
  JavaBridge::RegisterStaticMethod(kClassName, "dismissBannerAd", "()V", [this](const Args&) -> JavaValue {
    Post("onBannerClose", std::string("banner"));
    return {};
  });
  // Shared by both queries below; the entry passed from Java is ignored.
  auto ready = [state](const Args&) -> JavaValue { return state->ads_ready.load(); };
  JavaBridge::RegisterStaticMethod(kClassName, "hasInterstitialAd", "(Ljava/lang/String;)Z", ready);
  JavaBridge::RegisterStaticMethod(kClassName, "hasRewardedVideoAd", "(Ljava/lang/String;)Z", ready);
  JavaBridge::RegisterStaticMethod(kClassName, "showInterstitialAd", "(Ljava/lang/String;)V",
                                   [this](const Args& a) -> JavaValue {
                                     // The registered signature has one String argument, which is
                                     // a[0]; a Java null travels on as nullopt rather than as an
                                     // empty text.
                                     std::optional<std::string> entry = OptionalTextOf(a[0]);
                                     Post("onInterstitialAdShow", entry);
                                     Post("onInterstitialAdClose", entry);
                                     return {};
                                   });
  JavaBridge::RegisterStaticMethod(kClassName, "showRewardedVideoAd", "(Ljava/lang/String;)V",
                                   [this](const Args& a) -> JavaValue {
                                     std::optional<std::string> entry = OptionalTextOf(a[0]);
                                     Post("onRewardedVideoAdPlayStart", entry);
                                     Post("onReward", entry);
                                     Post("onRewardedVideoAdClosed", entry);
                                     return {};
                                   });
  JavaBridge::RegisterStaticMethod(kClassName, "logEvent", "(Ljava/lang/String;)V", none);
  JavaBridge::RegisterStaticMethod(kClassName, "logEventStatus", "(Ljava/lang/String;Ljava/lang/String;)V", none);
  JavaBridge::RegisterStaticMethod(kClassName, "reportError", "(Ljava/lang/String;)V", none);
  // Two overloads share this name and differ only in signature, so each has its own registration.
  JavaBridge::RegisterStaticMethod(kClassName, "onEvent", "(Ljava/lang/String;)V", none);
  JavaBridge::RegisterStaticMethod(kClassName, "onEvent", "(Ljava/lang/String;Ljava/lang/String;)V", none);
  JavaBridge::RegisterStaticMethod(kClassName, "onEventMap", "(Ljava/lang/String;Ljava/lang/String;)V", none);
  JavaBridge::RegisterStaticMethod(kClassName, "onEventValue", "(Ljava/lang/String;Ljava/lang/String;I)V", none);
}

AttributionPlugin::~AttributionPlugin() {
  queue_.Flush();
  // Handlers capture `this`, so the class has to be unregistered before the plugin's members are
  // destroyed.
  JavaBridge::RemoveClass(kClassName);
}

}  // namespace device
