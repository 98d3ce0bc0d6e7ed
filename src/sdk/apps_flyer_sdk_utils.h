#pragma once
// AppsFlyerSDKUtils: one named operation per PayPal page event, so that the event names live
// here rather than in every script. Each logs its event through the bridge's LogEvent.
#include <memory>

namespace AppFramework {

class AppsFlyerSDKUtils {
 public:
  // The singleton, made at class initialisation; never null.
  static std::shared_ptr<AppsFlyerSDKUtils> GetInstance();

  void PpHomePageImpression();        // "Paypal_homepage"
  void PpRewardPageImpression();      // "PayPal_impression"
  void PpRewardPageRewardBtnClick();  // "PayPal_click"
  void PpRewardPageRewardSuccess();   // "PayPal_reward_success"
};

}  // namespace AppFramework
