#pragma once
// What Lua sees of the platform plugin's bridge, in AppsFlyerNS: AppsFlyerBase,
// AppsFlyerAndroid, AppsFlyerSDK (GetInstance, IsCreated, New), InitSuccessResult,
// InitFailedResult, the enumeration BannerADPosition (with IntToEnum), the plugin's ad
// listeners AppsFlyerRewardedVideoAdCallBack and AppsFlyerInterstitialAdCallBack, and
// AppsFlyerSDKUtils. In the editor build AppsFlyerSDK is based on EditorSdkBridge instead.
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindAppsFlyerSDK(luart::LuaState& state);
}  // namespace AppFramework
