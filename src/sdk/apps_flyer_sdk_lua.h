#pragma once
// What Lua sees of the platform plugin's bridge, in AppsFlyerNS: AppsFlyerBase,
// AppsFlyerAndroid, AppsFlyerSDK (GetInstance, IsCreated, New), InitSuccessResult,
// InitFailedResult, the enumeration BannerADPosition (with IntToEnum), the plugin's ad
// listeners AppsFlyerRewardedVideoAdCallBack and AppsFlyerInterstitialAdCallBack, and
// AppsFlyerSDKUtils. The editor build shows the same classes: there AppsFlyerAndroid is the
// editor bridge (its New makes one, and CreateJavaMapFromDictainary is a Lua error, as no Java
// side exists). SetBannerAdListener takes nil only, as no class of scripts is a banner
// listener. The map arguments (OnEventKMap, OnEventKMapValue, CreateJavaMapFromDictainary)
// take a table of texts or a map made with DictionaryExt.CreateStringDictonary().
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindAppsFlyerSDK(luart::LuaState& state);
}  // namespace AppFramework
