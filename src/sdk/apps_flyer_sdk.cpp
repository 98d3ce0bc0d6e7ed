#include "sdk/apps_flyer_sdk.h"

namespace AppFramework {

AppsFlyerSDK& AppsFlyerSDK::GetInstance() {
  static AppsFlyerSDK* instance = new AppsFlyerSDK;  // lives for the process
  return *instance;
}

}  // namespace AppFramework
