/*
 * Carries the bridge's operations over to static methods of the plugin's Java class. Most
 * operations turn their arguments into Java values and go through CallPlugin, which looks the
 * class up for each call, so no class handle is shared between calls or threads. Answers do not
 * come back here: Init and SetClientListener store their callbacks in AppsFlyerCallbackManager,
 * whose receiver object ClassInit creates before the first bridge object is ready.
 */
#include "sdk/apps_flyer_android.h"

#include <mutex>
#include <vector>

#include "platform/engine/base/log.h"
#include "sdk/apps_flyer_callback_manager.h"

namespace AppFramework {
namespace {

using device::JavaBridge;
using device::JavaValue;
using device::LocalRef;

// Wraps an absent text as a null reference, so Java can tell it from an empty string.
JavaValue Text(const OptionalText& text) { return text ? JavaValue(*text) : JavaValue(device::JavaRef{}); }

// Opens the class, calls the static method and releases the class handle, also on failure.
JavaValue CallPlugin(const char* method, const char* signature, const std::vector<JavaValue>& args = {}) {
  LocalRef clazz(JavaBridge::FindClass(AppsFlyerAndroid::kJavaClass));
  return JavaBridge::CallStatic(clazz.get(), method, signature, args);
}

// JNI descriptors for one and two String parameters with a void result. Java methods are looked up
// by name and descriptor together, so the descriptor also selects the overload: "onEvent" is
// called with kS by OnEventK and with kSS by OnEventKV.
constexpr const char* kS = "(Ljava/lang/String;)V";
constexpr const char* kSS = "(Ljava/lang/String;Ljava/lang/String;)V";

}  // namespace

// Threads that arrive during the first run wait until it has finished. If the initialisation
// throws, the flag stays unset and the next call tries again.
void AppsFlyerAndroid::ClassInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Log::Info("static AppsFlyerAndroid");
    InitCallbackManager();
    engine::Log::Info("static AppsFlyerAndroid success");
  });
}

AppsFlyerAndroid::AppsFlyerAndroid() { ClassInit(); }

device::JavaRef AppsFlyerAndroid::CreateJavaMapFromDictainary(const TextMap& data) {
  ClassInit();
  LocalRef map(JavaBridge::NewObject(JavaBridge::kHashMapClass, "()V"));
  for (const auto& [key, text] : data) {
    // Key and value references are released on each pass, so a large map does not pile up JNI
    // local references.
    LocalRef k(JavaBridge::NewString(key));
    LocalRef v(JavaBridge::NewString(text));
    // put returns the value it replaced as another local reference (null here, as the source map
    // has no duplicate keys); the wrapper takes care of it.
    LocalRef previous(std::get<device::JavaRef>(JavaBridge::CallMethod(
        map.get(), "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", {k.get(), v.get()})));
  }
  // Gives ownership to the caller. Until this point the wrapper frees the map if a call above
  // throws.
  return map.release();
}

void AppsFlyerAndroid::Init(InitSuccessCallback onSuccess, InitFailedCallback onFailed) {
  // Stored before the Java call, because the plugin may answer on another thread before that call
  // returns.
  AppsFlyerCallbackManager::SetInitCallbacks(std::move(onSuccess), std::move(onFailed));
  engine::Log::Info("[AppsFlyerAndroid ] _init -1");
  // Done step by step rather than through CallPlugin, so the numbered log lines show how far it
  // came: if "-2" is the last one, the class was found but the call of "init" did not return
  // normally.
  LocalRef clazz(JavaBridge::FindClass(kJavaClass));
  engine::Log::Info("[AppsFlyerAndroid ] _init -2");
  JavaBridge::CallStatic(clazz.get(), "init", kS, {std::string(kPluginVersion)});
  engine::Log::Info("[AppsFlyerAndroid ] _init -3");
}

void AppsFlyerAndroid::SetClientListener(std::shared_ptr<ClientListener> l) {
  AppsFlyerCallbackManager::SetAppsFlyerClientListener(std::move(l));
}
void AppsFlyerAndroid::ShowBannerAd(BannerADPosition position) {
  CallPlugin("showBannerAd", "(I)V", {static_cast<int32_t>(position)});
}
void AppsFlyerAndroid::DismissBannerAd() { CallPlugin("dismissBannerAd", "()V"); }
bool AppsFlyerAndroid::HasInterstitialAd(const OptionalText& gameEntry) {
  // The "Z" at the end of the descriptor makes the result a Java boolean; std::get<bool> would
  // throw for any other kind of value.
  return std::get<bool>(CallPlugin("hasInterstitialAd", "(Ljava/lang/String;)Z", {Text(gameEntry)}));
}
void AppsFlyerAndroid::ShowInterstitialAd(const OptionalText& gameEntry) {
  CallPlugin("showInterstitialAd", kS, {Text(gameEntry)});
}
bool AppsFlyerAndroid::HasRewardedVideoAd(const OptionalText& gameEntry) {
  return std::get<bool>(CallPlugin("hasRewardedVideoAd", "(Ljava/lang/String;)Z", {Text(gameEntry)}));
}
void AppsFlyerAndroid::ShowRewardedVideoAd(const OptionalText& gameEntry) {
  CallPlugin("showRewardedVideoAd", kS, {Text(gameEntry)});
}
void AppsFlyerAndroid::LogEvent(const OptionalText& name) { CallPlugin("logEvent", kS, {Text(name)}); }
void AppsFlyerAndroid::LogEventStatus(const OptionalText& name, const OptionalText& value) {
  CallPlugin("logEventStatus", kSS, {Text(name), Text(value)});
}
// The title is dropped, as the Java method takes one text. ForwardErrorLog loses nothing by this,
// since its message already starts with the level.
void AppsFlyerAndroid::ReportError(const OptionalText& message, const OptionalText&) {
  CallPlugin("reportError", kS, {Text(message)});
}
void AppsFlyerAndroid::OnEventK(const OptionalText& name) { CallPlugin("onEvent", kS, {Text(name)}); }
void AppsFlyerAndroid::OnEventKV(const OptionalText& name, const OptionalText& value) {
  CallPlugin("onEvent", kSS, {Text(name), Text(value)});
}
void AppsFlyerAndroid::OnEventKMap(const OptionalText& name, const TextMap& data) {
  // The map crosses as JSON text, not as a Java map: a single entry a=1 arrives as {"a":"1"}, and
  // an empty map as {}.
  CallPlugin("onEventMap", kSS, {Text(name), JsonObjectText(data)});
}
void AppsFlyerAndroid::OnEventKMapValue(const OptionalText& name, const TextMap& data, int32_t value) {
  CallPlugin("onEventValue", "(Ljava/lang/String;Ljava/lang/String;I)V", {Text(name), JsonObjectText(data), value});
}

}  // namespace AppFramework
