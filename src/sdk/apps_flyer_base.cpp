/*
 * Holds what the bridge variants share: creating the scene object that receives the plugin's
 * messages, passing ad listeners on to that receiver's class-wide slots, and writing a text map as
 * JSON.
 */
#include "sdk/apps_flyer_base.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "sdk/apps_flyer_callback_manager.h"

namespace AppFramework {

void AppsFlyerBase::InitCallbackManager() {
  engine::Log::Info("InitCallbackManager");
  engine::Log::Info(std::string("PluginSDK-version-") + kPluginVersion);
  engine::GameObject* object = engine::CreateGameObject("AppsFlyerCallbackManager");
  AppsFlyerCallbackManager* receiver = object->AddComponent<AppsFlyerCallbackManager>();
  // Relies on Awake having claimed Instance() by the time AddComponent returns. A difference means
  // that an earlier receiver holds the place and the new one has withdrawn.
  if (AppsFlyerCallbackManager::Instance() != receiver) {
    engine::Log::Warning("It looks like you have the " + receiver->TypeName() +
                         " on a GameObject in your scene. Please remove the script from your scene.");
  }
}

void AppsFlyerBase::SetBannerAdListener(std::shared_ptr<BannerAdListener> l) {
  AppsFlyerCallbackManager::SetBannerAdListener(std::move(l));
}
void AppsFlyerBase::SetInterstitialAdListener(std::shared_ptr<InterstitialAdListener> l) {
  AppsFlyerCallbackManager::SetInterstitialAdListener(std::move(l));
}
void AppsFlyerBase::SetRewardedVideoAdListener(std::shared_ptr<RewardedVideoAdListener> l) {
  AppsFlyerCallbackManager::SetRewardedVideoAdListener(std::move(l));
}

// ordered_json keeps insertion order, here the map's sorted keys: b=2 and a=1 give
// {"a":"1","b":"2"}. Values stay JSON strings even when they look like numbers, and non-ASCII
// characters are written as UTF-8, not escaped.
std::string JsonObjectText(const TextMap& data) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, text] : data) object[key] = text;
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace AppFramework
