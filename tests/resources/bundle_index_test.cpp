#include "resources/bundle_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/app_const.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/engine.h"

namespace {

using AppFramework::AppConst;
using AppFramework::BundleIndex;
using Names = std::vector<std::string>;
using Declared = std::vector<std::pair<std::string, std::vector<std::string>>>;

class BundleIndexTest : public ::testing::Test {
 protected:
  ~BundleIndexTest() override { AppConst::ResetToDefaults(); }

  const engine::AssetBundleManifest* Manifest(const Declared& declared) {
    manifests_.push_back(std::make_unique<engine::AssetBundleManifest>(
        "AssetBundleManifest", engine::AssetBundleManifest::Resolve(declared)));
    return manifests_.back().get();
  }
  Names NamesOf(const BundleIndex::Ids& ids) const {
    Names out;
    for (uint32_t id : ids) out.push_back(index_.Name(id));
    return out;
  }

  engine::Engine engine_;
  std::vector<std::unique_ptr<engine::AssetBundleManifest>> manifests_;
  BundleIndex index_;
};

// The lists are made once per manifest: the same manifest keeps them, another one remakes
// them, and a bundle's own id never shows in its list, even through a cycle.
TEST_F(BundleIndexTest, DependencyListsFollowTheManifestAcrossEpochs) {
  const auto* first = Manifest({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}});
  index_.Refresh(first);
  const uint32_t a = index_.Id("a");
  EXPECT_EQ(NamesOf(index_.Deps(a, first)), (Names{"c", "b"}));
  const uint64_t epoch = index_.dep_epoch();
  index_.Refresh(first);
  EXPECT_EQ(index_.dep_epoch(), epoch);

  const auto* second = Manifest({{"a", {"d"}}, {"d", {}}});
  index_.Refresh(second);
  EXPECT_GT(index_.dep_epoch(), epoch);
  EXPECT_EQ(NamesOf(index_.Deps(a, second)), (Names{"d"}));
  EXPECT_EQ(index_.Id("a"), a);  // ids outlive epochs

  index_.Refresh(nullptr);
  EXPECT_TRUE(index_.Deps(a, nullptr).empty());
}

// A name map published after the lists were made starts a new epoch, and the lists are
// remade in stored names.
TEST_F(BundleIndexTest, PublishedNameMapRemakesTheListsInStoredNames) {
  const auto* manifest = Manifest({{"res/a.ab.bytes", {"res/b.ab.bytes"}}, {"res/b.ab.bytes", {}}});
  index_.Refresh(manifest);
  const uint32_t a = index_.Id("res/a.ab.bytes");
  EXPECT_EQ(NamesOf(index_.Deps(a, manifest)), (Names{"res/b.ab.bytes"}));

  AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>(
      AppConst::NameMap{{"res/a.ab.bytes", "0a"}, {"res/b.ab.bytes", "0b"}});
  AppConst::md52path_Map = std::make_shared<AppConst::NameMap>(
      AppConst::NameMap{{"0a", "res/a.ab.bytes"}, {"0b", "res/b.ab.bytes"}});
  index_.Refresh(manifest);
  const uint32_t stored_a = index_.Id("0a");
  EXPECT_EQ(NamesOf(index_.Deps(stored_a, manifest)), (Names{"0b"}));
}

// The recorded lists, which unloading walks, gather the dependencies of every epoch in which
// the bundle was loaded, until they are cleared; after that a load records again.
TEST_F(BundleIndexTest, RecordedListsGatherEpochsUntilCleared) {
  const auto* first = Manifest({{"a", {"b"}}, {"b", {}}, {"c", {}}});
  index_.Refresh(first);
  const uint32_t a = index_.Id("a");
  const uint32_t b = index_.Id("b");
  EXPECT_FALSE(index_.HasRecorded(a));
  index_.Deps(a, first);
  index_.RecordDependencies(a);
  index_.RecordDependencies(a);  // once per epoch
  EXPECT_EQ(NamesOf(index_.Recorded(a)), (Names{"b"}));
  index_.Deps(b, first);
  index_.RecordDependencies(b);
  EXPECT_FALSE(index_.HasRecorded(b));  // nothing to record

  const auto* second = Manifest({{"a", {"c", "b"}}, {"b", {}}, {"c", {}}});
  index_.Refresh(second);
  index_.Deps(a, second);
  index_.RecordDependencies(a);
  EXPECT_EQ(NamesOf(index_.Recorded(a)), (Names{"b", "c"}));

  index_.ClearRecorded();
  EXPECT_FALSE(index_.HasRecorded(a));
  EXPECT_TRUE(index_.Recorded(a).empty());
  index_.RecordDependencies(a);  // the lists of this epoch are kept: no remake needed
  EXPECT_TRUE(index_.HasRecorded(a));
  EXPECT_EQ(NamesOf(index_.Recorded(a)), (Names{"c", "b"}));
}

}  // namespace
