#pragma once
// The fixture that the ResourceManager tests share: a simulated phone in a scratch folder, an
// engine with a ResourceManager on its "GameManager" object, captured log lines, and helpers
// that write bundles to the data folder and publish a dependency manifest. On teardown every
// bundle, orphaned asset, text resource and AppConst setting is reset and the folder removed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/app_const.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "resources/resource_manager.h"
#include "resources/util.h"

namespace resources_test {

// Text assets of a bundle: name, text.
using Texts = std::vector<std::pair<std::string, std::string>>;
// Dependencies as a manifest declares them: bundle, the bundles it needs.
using Declared = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A fresh folder under the system's temporary folder.
inline std::string TempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gh-resmgr-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class ResourceManagerFixture : public ::testing::Test {
 protected:
  ~ResourceManagerFixture() override {
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::AssetBundle::DestroyOrphanedAssets();
    engine::TextResources::Clear();
    AppFramework::AppConst::ResetToDefaults();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The bytes of a bundle of text assets.
  static std::vector<uint8_t> Bundle(const std::string& path, const Texts& texts, bool scene = false) {
    engine::AssetBundleWriter w(path);
    w.SetStreamedSceneBundle(scene);
    for (const auto& [name, text] : texts) w.AddText(name, text);
    return w.Build();
  }
  // A bundle of text assets, written to the data folder under `stored` (its bundle path
  // unless given).
  void WriteBundle(const std::string& path, const Texts& texts, std::string stored = {}, bool scene = false) {
    WriteFile(stored.empty() ? path : stored, Bundle(path, texts, scene));
  }
  void WriteFile(const std::string& stored, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = AppFramework::Util::DataPath() + stored;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  void SetManifest(const Declared& declared) {
    manifest_ = std::make_unique<engine::AssetBundleManifest>("AssetBundleManifest",
                                                              engine::AssetBundleManifest::Resolve(declared));
    rm_->assetBundleManifest = manifest_.get();
  }
  // The reference count of a stored bundle; -1 when it has no record.
  int Count(const std::string& stored) const {
    const auto* record = rm_->FindLoadedBundle(stored);
    return record ? record->refCount : -1;
  }

  std::string root_ = TempRoot();
  engine::Device::Scope device_{engine::Device::MakeAndroidPhone(root_)};
  engine::LogCapture log_;
  engine::Engine engine_;
  AppFramework::ResourceManager* rm_ =
      engine_.CreateGameObject("GameManager")->AddComponent<AppFramework::ResourceManager>();
  std::unique_ptr<engine::AssetBundleManifest> manifest_;
};

}  // namespace resources_test
