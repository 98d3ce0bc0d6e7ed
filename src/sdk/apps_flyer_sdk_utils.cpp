/*
 * Sends each page event to the bridge singleton under a fixed name, fetching it per call, so the
 * first event creates the bridge if nothing has yet.
 */
#include "sdk/apps_flyer_sdk_utils.h"

#include "sdk/apps_flyer_sdk.h"

namespace AppFramework {
std::shared_ptr<AppsFlyerSDKUtils> AppsFlyerSDKUtils::GetInstance() {
  // Built on the first call; concurrent first callers wait for its initialisation.
  static const std::shared_ptr<AppsFlyerSDKUtils> instance = std::make_shared<AppsFlyerSDKUtils>();
  return instance;
}

void AppsFlyerSDKUtils::PpHomePageImpression() { AppsFlyerSDK::GetInstance()->LogEvent("Paypal_homepage"); }
void AppsFlyerSDKUtils::PpRewardPageImpression() { AppsFlyerSDK::GetInstance()->LogEvent("PayPal_impression"); }
void AppsFlyerSDKUtils::PpRewardPageRewardBtnClick() { AppsFlyerSDK::GetInstance()->LogEvent("PayPal_click"); }
void AppsFlyerSDKUtils::PpRewardPageRewardSuccess() { AppsFlyerSDK::GetInstance()->LogEvent("PayPal_reward_success"); }

}  // namespace AppFramework
