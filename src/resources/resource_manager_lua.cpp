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

// LoadAsset's forms, chosen by argument count and Lua types in this order:
//   (self, abName: string, names: table)                       synchronous
//   (self, abName: string, name: string, nil)                  queued, engine-side callback
//   (self, abName: string, names: table, nil)                  queued, engine-side callback
//   (self, abName: string, names: table, func: function)       queued, Lua function
// Scripts have no engine-side callback object, so those forms take nil.
int LoadAsset(lua_State* L) {
  const int argc = lua_gettop(L);
  if (argc < 3 || argc > 4 || lua_type(L, 1) == LUA_TNIL || !luart::Stack<ResourceManager*>::Is(L, 1) ||
      lua_type(L, 2) != LUA_TSTRING)
    luart::ThrowInvalidArguments(L);
  ResourceManager* rm = luart::Stack<ResourceManager*>::Get(L, 1);
  const std::string abName = luart::Check<std::string>(L, 2);
  const int second = lua_type(L, 3);
  if (argc == 3) {
    if (second != LUA_TTABLE) luart::ThrowInvalidArguments(L);
    luart::Push(L, rm->LoadAsset(abName, luart::Check<Names>(L, 3)));
    return 1;
  }
  const int fourth = lua_type(L, 4);
  if (second == LUA_TSTRING && fourth == LUA_TNIL) {
    rm->LoadAsset(abName, luart::Check<std::string>(L, 3), ResourceManager::AssetsCallback{});
  } else if (second == LUA_TTABLE && fourth == LUA_TNIL) {
    rm->LoadAsset(abName, luart::Check<Names>(L, 3), ResourceManager::AssetsCallback{});
  } else if (second == LUA_TTABLE && fourth == LUA_TFUNCTION) {
    // The names are read before the handle is made, so bad names leave no reference behind.
    Names names = luart::Check<Names>(L, 3);
    rm->LoadAsset(abName, std::move(names), luart::LuaFunction(L, 4));
  } else {
    luart::ThrowInvalidArguments(L);
  }
  return 0;
}

std::optional<AssetList> LoadAllAssets(ResourceManager* rm, std::string abName) { return rm->LoadAllAssets(abName); }

engine::Asset* StaticLoadAsset(std::string abName, std::optional<std::string> assetFileName) {
  return ResourceManager::StaticLoadAsset(abName, assetFileName);
}

std::optional<AssetList> StaticLoadAllAssets(std::string abName) { return ResourceManager::StaticLoadAllAssets(abName); }

std::vector<std::string> UnloadByName(ResourceManager* rm, std::string name) {
  return rm->UnloadAssetBundleByName(name, true);
}
std::vector<std::string> UnloadByNameFlag(ResourceManager* rm, std::string name, bool unloadAll) {
  return rm->UnloadAssetBundleByName(name, unloadAll);
}

void UnloadAll(ResourceManager* rm) { rm->UnloadAllLoadedAssetBundles(true); }
void UnloadAllFlag(ResourceManager* rm, bool unloadAll) { rm->UnloadAllLoadedAssetBundles(unloadAll); }

engine::Handle<engine::AssetBundleManifest> GetManifest(ResourceManager* rm) { return rm->assetBundleManifest; }
void SetManifest(ResourceManager* rm, engine::Handle<engine::AssetBundleManifest> manifest) {
  rm->assetBundleManifest = std::move(manifest);
}

}  // namespace

void BindResourceManager(luart::LuaState& state) {
  luart::Module(state, "AppFramework")
      .Class<ResourceManager>("ResourceManager")
      .StaticProperty<&ResourceManager::Instanse>("Instanse")
      .Property<&GetManifest, &SetManifest>("assetBundleManifest")
      .RawMethod<&LoadAsset>("LoadAsset")
      .Method<&LoadAllAssets>("LoadAllAssets")
      .StaticMethod<&StaticLoadAsset>("StaticLoadAsset")
      .StaticMethod<&StaticLoadAllAssets>("StaticLoadAllAssets")
      .Method<&UnloadByName, &UnloadByNameFlag>("UnloadAssetBundleByName")
      .Method<&UnloadAll, &UnloadAllFlag>("UnloadAllLoadedAssetBundles")
      .StaticMethod<&ResourceManager::UnloadUnusedAssets>("UnloadUnusedAssets");
}

}  // namespace AppFramework
