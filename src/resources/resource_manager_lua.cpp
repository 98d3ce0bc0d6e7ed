/*
 * Exposes the resource manager to Lua scripts under the AppFramework module. Thin wrappers give
 * each script-visible argument form a plain function with exact parameter types, and the binder at
 * the end groups them under their script names. The wrappers keep no state: loading, counting and
 * queueing all happen in the manager they forward to.
 */
#include "resources/resource_manager_lua.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/lua/luart.h"
#include "resources/resource_manager.h"

namespace AppFramework {
namespace {

using AssetList = ResourceManager::AssetList;
using Names = std::vector<std::string>;

// LoadAsset's forms, tried in this order:
//   (abName: string, names: table)                       synchronous
//   (abName: string, name: string, nil)                  queued, engine-side callback
//   (abName: string, names: table, nil)                  queued, engine-side callback
//   (abName: string, names: table, func: function)       queued, Lua function
// Scripts have no engine-side callback object, so those forms take nil.
std::optional<AssetList> LoadAssets(ResourceManager* rm, std::string abName, Names names) {
  return rm->LoadAsset(abName, names);
}
void QueueAsset(ResourceManager* rm, std::string abName, std::string name, luart::Nil) {
  // The empty callback is spelled with its type to select the AssetsCallback overload; the request
  // is still queued and its assets loaded, but nobody receives the list.
  rm->LoadAsset(abName, name, ResourceManager::AssetsCallback{});
}
void QueueAssets(ResourceManager* rm, std::string abName, Names names, luart::Nil) {
  rm->LoadAsset(abName, std::move(names), ResourceManager::AssetsCallback{});
}
void QueueAssetsForLua(ResourceManager* rm, std::string abName, Names names, luart::LuaFunction func) {
  // Moving hands the function handle over to the queued request, which releases it once answered
  // or dropped.
  rm->LoadAsset(abName, std::move(names), std::move(func));
}

std::optional<AssetList> LoadAllAssets(ResourceManager* rm, std::string abName) { return rm->LoadAllAssets(abName); }

engine::Asset* StaticLoadAsset(std::string abName, std::optional<std::string> assetFileName) {
  return ResourceManager::StaticLoadAsset(abName, assetFileName);
}

std::optional<AssetList> StaticLoadAllAssets(std::string abName) { return ResourceManager::StaticLoadAllAssets(abName); }

// A default argument is lost when a function is bound by pointer, so the one-argument script form
// needs this wrapper to supply true.
std::vector<std::string> UnloadByName(ResourceManager* rm, std::string name) {
  return rm->UnloadAssetBundleByName(name, true);
}
std::vector<std::string> UnloadByNameFlag(ResourceManager* rm, std::string name, bool unloadAll) {
  return rm->UnloadAssetBundleByName(name, unloadAll);
}

void UnloadAll(ResourceManager* rm) { rm->UnloadAllLoadedAssetBundles(true); }
void UnloadAllFlag(ResourceManager* rm, bool unloadAll) { rm->UnloadAllLoadedAssetBundles(unloadAll); }

engine::Handle<engine::AssetBundleManifest> GetManifest(ResourceManager* rm) { return rm->assetBundleManifest; }
// Assign the manifest before loading bundles that depend on others: a load made without it brings
// in and counts only the named bundle.
void SetManifest(ResourceManager* rm, engine::Handle<engine::AssetBundleManifest> manifest) {
  rm->assetBundleManifest = std::move(manifest);
}

}  // namespace

// The order inside LoadAsset's list matters, as the forms are tried from left to right.
void BindResourceManager(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<ResourceManager>("ResourceManager")
      .StaticProperty<&ResourceManager::Instanse>("Instanse")
      .Property<&GetManifest, &SetManifest>("assetBundleManifest")
      .Method<&LoadAssets, &QueueAsset, &QueueAssets, &QueueAssetsForLua>("LoadAsset")
      .Method<&LoadAllAssets>("LoadAllAssets")
      .StaticMethod<&StaticLoadAsset>("StaticLoadAsset")
      .StaticMethod<&StaticLoadAllAssets>("StaticLoadAllAssets")
      .Method<&UnloadByName, &UnloadByNameFlag>("UnloadAssetBundleByName")
      .Method<&UnloadAll, &UnloadAllFlag>("UnloadAllLoadedAssetBundles")
      .StaticMethod<&ResourceManager::UnloadUnusedAssets>("UnloadUnusedAssets");
}

}  // namespace AppFramework
