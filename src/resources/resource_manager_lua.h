#pragma once
// What scripts see of the resource manager.
//
//   AppFramework.ResourceManager
//     Instanse                                  the live manager or nil (read-only)
//     assetBundleManifest                       the dependency manifest (read-write; an
//                                               AssetBundleManifest asset or nil)
//     rm:LoadAsset(abName, names)               synchronous: a table with one entry per name
//                                               (nil where the bundle lacks it; all assets
//                                               for an empty table), or nil without bundle
//     rm:LoadAsset(abName, names, func)         queued: func(assets) is called once, later
//                                               (or before the call returns, see
//                                               resource_manager.h), and then released
//     rm:LoadAsset(abName, name, nil)           queued without anyone to answer (the
//     rm:LoadAsset(abName, names, nil)          engine-side callback forms; no callback
//                                               object exists on the script side)
//     rm:LoadAllAssets(abName)                  every asset of the bundle, or nil
//     ResourceManager.StaticLoadAsset(abName [, assetFileName])   one asset or nil
//     ResourceManager.StaticLoadAllAssets(abName)                 a table or nil
//     rm:UnloadAssetBundleByName(name [, unloadAll])  the bundle paths unloaded (unloadAll
//                                               defaults to true)
//     rm:UnloadAllLoadedAssetBundles([unloadAll])
//     ResourceManager.UnloadUnusedAssets()
//   abName is a string, names a table of strings. Arguments that match none of the forms
//   raise "invalid arguments to method: AppFramework.ResourceManager.<method>". Errors of the
//   manager (a name missing from a published name map) arrive as Lua errors.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindResourceManager(luart::LuaState& state);

}  // namespace AppFramework
