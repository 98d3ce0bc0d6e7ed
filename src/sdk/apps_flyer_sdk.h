#pragma once
// AppsFlyerSDK: the bridge singleton that scripts and host code use. Its variant is settled
// when the project is configured (GH_SDK_BRIDGE=device|editor, cmake/Options in
// src/CMakeLists.txt): the device build derives it from AppsFlyerAndroid, the editor build
// from EditorSdkBridge; nothing in the device build makes an EditorSdkBridge.
//
// GetInstance makes the singleton on its first call (which runs the variant's class
// initialisation and so creates the receiver's scene object) and keeps it for the process;
// IsCreated never makes it. The first call belongs on the main thread (the boot component
// makes it when it wakes); later calls may come from any thread.
#include <atomic>
#include <memory>

#if GH_SDK_EDITOR
#include "sdk/editor_sdk_bridge.h"
#else
#include "sdk/apps_flyer_android.h"
#endif

namespace AppFramework {

#if GH_SDK_EDITOR
using AppsFlyerSDKVariant = EditorSdkBridge;
#else
using AppsFlyerSDKVariant = AppsFlyerAndroid;
#endif

class AppsFlyerSDK : public AppsFlyerSDKVariant {
 public:
  // Which variant backs the singleton in this build.
  static constexpr bool kEditor = GH_SDK_EDITOR != 0;

  AppsFlyerSDK() = default;

  static std::shared_ptr<AppsFlyerSDK> GetInstance();
  static bool IsCreated() { return created_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<bool> created_{false};
};

}  // namespace AppFramework
