#include "sdk/apps_flyer_sdk.h"

#include <mutex>

namespace AppFramework {

std::shared_ptr<AppsFlyerSDK> AppsFlyerSDK::GetInstance() {
  // Made once, and kept for the process (never destroyed: plugin threads may use it at exit).
  static std::mutex mutex;
  static std::shared_ptr<AppsFlyerSDK>* instance = nullptr;
  if (IsCreated()) return *instance;
  std::lock_guard lock(mutex);
  if (!instance) {
    auto made = std::make_shared<AppsFlyerSDK>();
    instance = new std::shared_ptr<AppsFlyerSDK>(std::move(made));
    created_.store(true, std::memory_order_release);
  }
  return *instance;
}

}  // namespace AppFramework
