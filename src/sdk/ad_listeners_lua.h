#pragma once
// What Lua sees of the ad SDK, in ATSDK: the four listener classes (ATCallbackListener,
// InterstitalCallback, BannerCallback, ATNativeCallbackListener: New and one property per
// callback), the SDK's ad objects (ATRewardedVideo, ATInterstitialAd, ATBannerAd, ATNativeAd:
// setListener, loadAd, hasAdReady, showAd, and hideAd for banners) and ATCallbackInfo (the
// callback-information object: json and its fields).
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindAdListeners(luart::LuaState& state);
}  // namespace AppFramework
