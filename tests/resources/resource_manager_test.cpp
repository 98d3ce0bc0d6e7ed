// ResourceManager: the name rule, synchronous loads, counting and unloading, and what
// scripts see of them.
#include "resources/resource_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/app_const.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resource_manager_support.h"
#include "resources/resource_manager_lua.h"

using AppFramework::AppConst;
using AppFramework::ResourceManager;
using engine::AssetBundle;
using engine::LogLevel;

namespace {

// The base fixture supplies the manager rm_, the log capture log_ and the helpers that write
// bundles and manifests; this class adds only a way to compare asset lists by name.
class ResourceManagerTest : public resources_test::ResourceManagerFixture {
 protected:
  // A null entry becomes "<null>" instead of being dropped, so the result keeps the length and
  // positions of the input and a failed lookup shows up at its own index.
  static std::vector<std::string> Names(const std::vector<engine::Asset*>& assets) {
    std::vector<std::string> out;
    for (engine::Asset* a : assets) out.push_back(a ? a->name() : "<null>");
    return out;
  }
};

// ---- the name rule

struct PathCase {
  const char* name;
  const char* path;
  bool with_map;    // path2md5_Map published: bundle path -> "md5:" + bundle path
  // The published manifest lists one bundle, res/ui/main.ab.bytes, with no dependencies. A bare
  // name can be matched against it.
  bool with_manifest;
  // nullopt means the name cannot be resolved; the test then also expects an error in the log.
  std::optional<std::string> stored;
};

class NameRule : public ResourceManagerTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(NameRule, GivesTheStoredName) {
  const PathCase& c = GetParam();
  if (c.with_map) {
    auto map = std::make_shared<AppConst::NameMap>();
    // Only these two paths have a stored name. The manifest bundle is keyed without the "Res/" in
    // front, because the prefix is removed before the map is asked.
    for (const char* p : {"res/ui/main.ab.bytes", "StreamingAssets.bytes"}) (*map)[p] = std::string("md5:") + p;
    AppConst::path2md5_Map = map;
  }
  if (c.with_manifest) SetManifest({{"res/ui/main.ab.bytes", {}}});
  EXPECT_EQ(rm_->GetRealAssetPath(c.path), c.stored);
  // Checked in both directions: the error line must be there when no name comes back, and must be
  // absent when one does.
  EXPECT_EQ(log_.Contains(LogLevel::Error, "GetRealAssetPath Error:>>"), !c.stored.has_value());
}

// Traced for "Res/UI/Main": the path is lower-cased and ".ab.bytes" added, giving
// res/ui/main.ab.bytes, and a published map then turns that into "md5:res/ui/main.ab.bytes". The
// manifest bundle is recognised by its exact spelling with "Res/"; with a small "res/" it is
// treated as an ordinary path, so it is lower-cased and gets a second ending. The case name
// becomes part of the test name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Paths, NameRule,
    ::testing::Values(
        PathCase{"FolderAndName", "Res/UI/Main", false, false, "res/ui/main.ab.bytes"},
        PathCase{"ExtensionNotRepeated", "Res/ui/MAIN.ab.bytes", false, false, "res/ui/main.ab.bytes"},
        PathCase{"ManifestBundleKeptAsIs", "Res/StreamingAssets.bytes", false, false, "StreamingAssets.bytes"},
        PathCase{"ManifestBundleOnlyWithLoadPrefix", "res/StreamingAssets.bytes", false, false,
                 "res/streamingassets.bytes.ab.bytes"},
        PathCase{"MappedName", "Res/UI/Main", true, false, "md5:res/ui/main.ab.bytes"},
        PathCase{"MappedManifestBundle", "Res/StreamingAssets.bytes", true, false, "md5:StreamingAssets.bytes"},
        PathCase{"BareNameThroughManifest", "MAIN", false, true, "res/ui/main.ab.bytes"},
        PathCase{"BareNameWithoutManifest", "main", false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceManagerTest, NameMissingFromPublishedMapIsAnError) {
  // An empty map is not the same as no map. Without a map the bundle path itself is the stored
  // name; once a map is published, a path it lacks throws instead of falling back to that path.
  AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>();
  EXPECT_THROW(rm_->GetRealAssetPath("Res/ui/main"), std::out_of_range);
  EXPECT_THROW(rm_->LoadAsset("ui/main", std::vector<std::string>{}), std::out_of_range);
}

// ---- synchronous loads

TEST_F(ResourceManagerTest, LoadsNamedAssetsPositionForPosition) {
  // The stored names and the requested ones differ in case on purpose: "LOGO" finds "logo" and
  // "config" finds "Config", and the assets keep the spelling of the bundle. "absent" yields a
  // null in the middle, so the third result still belongs to the third request.
  WriteBundle("res/ui/main.ab.bytes", {{"logo", "L"}, {"Config", "C"}});
  auto assets = rm_->LoadAsset("UI/Main", {"LOGO", "absent", "config"});
  ASSERT_TRUE(assets);
  EXPECT_EQ(Names(*assets), (std::vector<std::string>{"logo", "<null>", "Config"}));
  // Empty names: every asset, in the bundle's order; also through LoadAllAssets.
  EXPECT_EQ(Names(*rm_->LoadAsset("ui/main", std::vector<std::string>{})), (std::vector<std::string>{"logo", "Config"}));
  EXPECT_EQ(Names(*rm_->LoadAllAssets("ui/main")), (std::vector<std::string>{"logo", "Config"}));
  // Each of the three load calls above adds one, whatever number of assets it returned.
  EXPECT_EQ(Count("res/ui/main.ab.bytes"), 3);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);  // created once, shared
}

TEST_F(ResourceManagerTest, SceneBundleGivesNoAssetsForEmptyNames) {
  // A scene bundle that loads gives an empty list, not a missing result. Callers can thereby tell
  // it from a bundle that was not found, for which LoadAsset returns nothing.
  WriteBundle("res/scenes/level.ab.bytes", {{"level", "{}"}}, {}, /*scene=*/true);
  auto assets = rm_->LoadAsset("scenes/level", std::vector<std::string>{});
  ASSERT_TRUE(assets);
  EXPECT_TRUE(assets->empty());
}

TEST_F(ResourceManagerTest, MappedNameReadsTheStoredFileAndBuiltinCopy) {
  // Stored names from the published maps: "f00d" for a, and a name shorter than the ".bytes"
  // suffix for b, whose built-in resource is then named by the whole stored name.
  auto p2m = std::make_shared<AppConst::NameMap>();
  auto m2p = std::make_shared<AppConst::NameMap>();
  // The two maps are filled as exact inverses. Loading goes from bundle path to stored name; the
  // second map leads back from the stored name to the path that an unload reports.
  for (auto [path, stored] : {std::pair{"res/a.ab.bytes", "f00d"}, std::pair{"res/b.ab.bytes", "b.x"}}) {
    (*p2m)[path] = stored;
    (*m2p)[stored] = path;
  }
  AppConst::path2md5_Map = p2m;
  AppConst::md52path_Map = m2p;
  // Bundle a is written to disk under its stored name, while b gets no file at all and can only
  // come from the built-in resource registered below.
  WriteBundle("res/a.ab.bytes", {{"t", "A"}}, "f00d");
  const auto b = Bundle("res/b.ab.bytes", {{"t", "B"}});
  engine::TextResources::Register("b.x", std::string(b.begin(), b.end()));

  EXPECT_EQ(Names(*rm_->LoadAsset("A", {"t"})), std::vector<std::string>{"t"});
  EXPECT_EQ(Names(*rm_->LoadAsset("b", {"t"})), std::vector<std::string>{"t"});
  // Loaded bundles are counted under the stored name, not under the bundle path, once a map is in
  // use.
  EXPECT_EQ(Count("f00d"), 1);
  EXPECT_EQ(Count("b.x"), 1);
  // Unloads answer with bundle paths.
  EXPECT_EQ(rm_->UnloadAssetBundleByName("a"), std::vector<std::string>{"res/a.ab.bytes"});
}

// Stored names come from the package (name map, manifest): one that leaves the data folder,
// or runs through a link in it, is refused, and nothing outside is read.
TEST_F(ResourceManagerTest, AStoredNameLeavingTheDataFolderIsRefused) {
  // Two ways out of the folder are covered: a climbs out with "..", while b has a harmless looking
  // name whose first folder is a link.
  auto p2m = std::make_shared<AppConst::NameMap>();
  (*p2m)["res/a.ab.bytes"] = "../outside.ab.bytes";
  (*p2m)["res/b.ab.bytes"] = "linked/b.ab.bytes";
  AppConst::path2md5_Map = p2m;
  // Real bundles are put at both outside places. Were they absent, the loads would fail anyway and
  // the test would not show that the name was the reason.
  WriteBundle("res/a.ab.bytes", {{"t", "A"}}, "../outside.ab.bytes");
  WriteBundle("res/b.ab.bytes", {{"t", "B"}}, "../elsewhere/b.ab.bytes");
  std::filesystem::create_directory_symlink(AppFramework::Util::DataPath() + "../elsewhere",
                                            AppFramework::Util::DataPath() + "linked");
  for (const char* name : {"a", "b"}) {
    // Cleared for each name, so that the message logged for a cannot satisfy the check for b.
    log_.Clear();
    auto assets = rm_->LoadAsset(name, {"t"});
    // Both forms of failure are accepted, no list at all or a list holding a null; what matters is
    // that no asset comes out.
    EXPECT_TRUE(!assets || Names(*assets) == std::vector<std::string>{"<null>"}) << name;
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "the bundle name is refused")) << name;
  }
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ResourceManagerTest, BuiltinResourceStandsInForMissingFile) {
  const auto bytes = Bundle("res/ui/b.ab.bytes", {{"t", "B"}});
  // The resource is registered under the stored name without its ".bytes" suffix:
  // res/ui/b.ab.bytes becomes res/ui/b.ab.
  engine::TextResources::Register("res/ui/b.ab", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Names(*rm_->LoadAsset("ui/b", {"t"})), std::vector<std::string>{"t"});
}

// ---- counting and unloading

TEST_F(ResourceManagerTest, CountsPerLoadCallAndUnloadsAtZero) {
  SetManifest({{"res/ui/a.ab.bytes", {"res/ui/b.ab.bytes"}}, {"res/ui/b.ab.bytes", {}}});
  WriteBundle("res/ui/a.ab.bytes", {{"a", "A"}});
  WriteBundle("res/ui/b.ab.bytes", {{"b", "B"}});
  ASSERT_TRUE(rm_->LoadAsset("ui/a", {"a"}));
  ASSERT_TRUE(rm_->LoadAsset("ui/a", {"a"}));
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 2);
  // b was never asked for directly; each load of a counts its dependency as well, so two loads
  // give 2 for both.
  EXPECT_EQ(Count("res/ui/b.ab.bytes"), 2);
  EXPECT_EQ(rm_->dependenciesOf().at("res/ui/a.ab.bytes"), std::vector<std::string>{"res/ui/b.ab.bytes"});

  // The returned list names only bundles whose count reached zero. Here both go from 2 to 1, so it
  // is empty.
  EXPECT_TRUE(rm_->UnloadAssetBundleByName("ui/a").empty());
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 1);
  EXPECT_EQ(Count("res/ui/b.ab.bytes"), 1);

  // The second unload takes both counts from 1 to 0. The bundle that was named comes first in the
  // list, its dependency after it.
  EXPECT_EQ(rm_->UnloadAssetBundleByName("ui/a"),
            (std::vector<std::string>{"res/ui/a.ab.bytes", "res/ui/b.ab.bytes"}));
  EXPECT_TRUE(rm_->loadedBundles().empty());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // The recorded dependencies stay; unloading again does nothing.
  EXPECT_TRUE(rm_->dependenciesOf().contains("res/ui/a.ab.bytes"));
  EXPECT_TRUE(rm_->UnloadAssetBundleByName("ui/a").empty());
}

TEST_F(ResourceManagerTest, CycleCountsEachBundleOncePerCall) {
  // a and b depend on each other, so following dependencies without remembering the visited
  // bundles would not end, or would count a twice.
  SetManifest({{"res/a.ab.bytes", {"res/b.ab.bytes"}}, {"res/b.ab.bytes", {"res/a.ab.bytes"}}});
  WriteBundle("res/a.ab.bytes", {{"a", "A"}});
  WriteBundle("res/b.ab.bytes", {{"b", "B"}});
  ASSERT_TRUE(rm_->LoadAsset("a", {"a"}));
  EXPECT_EQ(Count("res/a.ab.bytes"), 1);
  EXPECT_EQ(Count("res/b.ab.bytes"), 1);
  // Unloading may start at the other end of the cycle: b is released first, then a through b's own
  // dependency, and both counts drop from 1 to 0.
  EXPECT_EQ(rm_->UnloadAssetBundleByName("b"), (std::vector<std::string>{"res/b.ab.bytes", "res/a.ab.bytes"}));
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ResourceManagerTest, DependencyWithoutFolderIsUnloadedThroughTheManifest) {
  // common.ab.bytes has its own entry although it depends on nothing: a name without a folder is
  // resolved by finding it in the manifest.
  SetManifest({{"res/ui/a.ab.bytes", {"common.ab.bytes"}}, {"common.ab.bytes", {}}});
  WriteBundle("res/ui/a.ab.bytes", {{"a", "A"}});
  WriteBundle("common.ab.bytes", {{"c", "C"}});
  ASSERT_TRUE(rm_->LoadAsset("ui/a", {"a"}));
  EXPECT_EQ(Count("common.ab.bytes"), 1);
  EXPECT_EQ(rm_->UnloadAssetBundleByName("ui/a"), (std::vector<std::string>{"res/ui/a.ab.bytes", "common.ab.bytes"}));
  EXPECT_TRUE(rm_->loadedBundles().empty());
}

struct UnloadFlagCase {
  const char* name;
  bool unload_all_by_name;  // true: UnloadAssetBundleByName, false: UnloadAllLoadedAssetBundles
  // True destroys the assets already loaded from the bundle; false releases the bundle and leaves
  // them alive.
  bool flag;
};

class UnloadFlag : public ResourceManagerTest, public ::testing::WithParamInterface<UnloadFlagCase> {};

TEST_P(UnloadFlag, DecidesWhetherLoadedAssetsLiveOn) {
  const UnloadFlagCase& c = GetParam();
  WriteBundle("res/ui/a.ab.bytes", {{"a", "A"}});
  // A handle is used because it turns false when its asset is destroyed, where a plain pointer
  // would dangle. The list is a temporary, so the asset is taken from it within the same
  // statement.
  engine::Handle<engine::Asset> asset = rm_->LoadAsset("ui/a", {"a"})->front();
  ASSERT_TRUE(asset);
  if (c.unload_all_by_name) rm_->UnloadAssetBundleByName("ui/a", c.flag);
  else rm_->UnloadAllLoadedAssetBundles(c.flag);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_TRUE(rm_->loadedBundles().empty());
  EXPECT_EQ(static_cast<bool>(asset), !c.flag);
}

INSTANTIATE_TEST_SUITE_P(Forms, UnloadFlag,
                         ::testing::Values(UnloadFlagCase{"ByNameAll", true, true},
                                           UnloadFlagCase{"ByNameKeepAssets", true, false},
                                           UnloadFlagCase{"EverythingAll", false, true},
                                           UnloadFlagCase{"EverythingKeepAssets", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- bundles that are not there or do not load

TEST_F(ResourceManagerTest, MissingBundleIsTriedOnceUntilUnloaded) {
  EXPECT_FALSE(rm_->LoadAsset("ui/none", {"a"}));
  EXPECT_FALSE(rm_->LoadAllAssets("ui/none"));
  // Two failed calls, one message: the second call finds the record of the first and does not
  // report again.
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{"res/ui/none.ab.bytes->资源不存在"});
  EXPECT_EQ(Count("res/ui/none.ab.bytes"), 2);  // still counted
  // The failure is kept as a record with exists set to false.
  EXPECT_FALSE(rm_->FindLoadedBundle("res/ui/none.ab.bytes")->exists);

  WriteBundle("res/ui/none.ab.bytes", {{"a", "A"}});
  EXPECT_FALSE(rm_->LoadAsset("ui/none", {"a"}));  // not looked for again
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);

  // Unloading everything also drops the record of the failed bundle, so the next load looks at the
  // disk again and finds the file written above.
  rm_->UnloadAllLoadedAssetBundles();
  EXPECT_EQ(Names(*rm_->LoadAsset("ui/none", {"a"})), std::vector<std::string>{"a"});
}

TEST_F(ResourceManagerTest, CorruptBundleFileFailsOnceWithAnError) {
  auto bytes = Bundle("res/ui/bad.ab.bytes", {{"a", std::string(4096, 'x')}});
  bytes.resize(bytes.size() / 2);  // truncated
  WriteFile("res/ui/bad.ab.bytes", bytes);
  EXPECT_FALSE(rm_->LoadAsset("ui/bad", {"a"}));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "res/ui/bad.ab.bytes->资源加载失败"));
  // The count is remembered rather than expected to be one, so the check holds however many lines
  // a single failed read logs.
  const size_t errors = log_.Count(LogLevel::Error);
  EXPECT_FALSE(rm_->LoadAsset("ui/bad", {"a"}));
  EXPECT_EQ(log_.Count(LogLevel::Error), errors);  // not read again
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// ---- StaticLoadAsset and StaticLoadAllAssets

struct StaticCase {
  const char* name;
  const char* ab_name;
  std::optional<std::string> file_name;
  const char* expected;  // asset name, or nullptr for none
};

class StaticLoad : public ResourceManagerTest, public ::testing::WithParamInterface<StaticCase> {};

TEST_P(StaticLoad, NamesTheAssetByTheFileName) {
  const StaticCase& c = GetParam();
  // The names are chosen to tell the rules apart: "main" and "main.ab" show how much of the
  // bundle's file name is cut off, and "UIDefault" shows that case is ignored.
  WriteBundle("res/fonts/main.ab.bytes", {{"UIDefault", "m"}, {"main", "x"}, {"Plain", "p"}, {"main.ab", "y"}});
  engine::Asset* asset = ResourceManager::StaticLoadAsset(c.ab_name, c.file_name);
  if (!c.expected) {
    EXPECT_EQ(asset, nullptr);
  } else {
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->name(), c.expected);
  }
}

// For "uidefault.data.asset" the cut is at the first dot, leaving "uidefault", which matches
// UIDefault. Without a file name only the last extension of the bundle name goes, so
// "fonts/main.ab.bytes" asks for "main.ab" although it opens the same bundle as "fonts/main".
INSTANTIATE_TEST_SUITE_P(
    Names, StaticLoad,
    ::testing::Values(StaticCase{"UpToFirstDot", "fonts/main", "UIDefault.mat", "UIDefault"},
                      StaticCase{"DataAsset", "fonts/main", "uidefault.data.asset", "UIDefault"},
                      StaticCase{"NoDotTakesTheWholeName", "fonts/main", "Plain", "Plain"},
                      StaticCase{"NoFileNameUsesTheBundleFileName", "fonts/main", std::nullopt, "main"},
                      StaticCase{"EmptyFileNameUsesTheBundleFileName", "fonts/main", "", "main"},
                      StaticCase{"OnlyTheLastExtensionDropped", "fonts/main.ab.bytes", std::nullopt, "main.ab"},
                      StaticCase{"AbsentAsset", "fonts/main", "Other.mat", nullptr},
                      StaticCase{"AbsentBundle", "fonts/none", "UIDefault.mat", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceManagerTest, StaticLoadsGoThroughTheInstalledManager) {
  WriteBundle("res/fonts/main.ab.bytes", {{"a", "A"}, {"b", "B"}});
  EXPECT_EQ(ResourceManager::Instanse(), rm_);
  EXPECT_EQ(Names(*ResourceManager::StaticLoadAllAssets("fonts/main")), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(ResourceManager::StaticLoadAllAssets("fonts/none"));
  EXPECT_EQ(Count("res/fonts/main.ab.bytes"), 1);

  // The manager goes with its game object, so rm_ must not be used from here on; the checks below
  // use static calls only.
  engine::DestroyImmediate(rm_->gameObject());
  EXPECT_EQ(ResourceManager::Instanse(), nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());  // destruction unloads
  // With no manager installed the static load throws, unlike an absent bundle or asset, which
  // gives null.
  EXPECT_THROW(ResourceManager::StaticLoadAsset("fonts/main", "a.x"), std::logic_error);
}

// ---- what scripts see

class ResourceManagerLuaTest : public ResourceManagerTest {
 protected:
  ResourceManagerLuaTest() {
    AppFramework::BindResourceManager(lua_);
    // This runs in the constructor, so the base fixture must have installed the manager while
    // being constructed; otherwise rm would be nil in the scripts.
    lua_.DoString("rm = AppFramework.ResourceManager.Instanse");
  }
  // Only Lua errors are caught. The fallback text contains none of the expected messages, so a
  // chunk that is wrongly accepted fails the caller's check.
  std::string ErrorOf(const std::string& chunk) {
    try {
      lua_.DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    return "<no error>";
  }
  // The text is pasted into a tostring call, so it has to be an expression; a nil value comes back
  // as "nil".
  std::string Eval(const std::string& expression) {
    auto results = lua_.DoString("return tostring(" + expression + ")");
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }
  // Being a member of the derived class, the state is destroyed before the base fixture's members.
  luart::LuaState lua_;
};

TEST_F(ResourceManagerLuaTest, LoadsAndUnloadsFromScripts) {
  // The script's road: the manifest bundle first, then bundles with their dependencies.
  engine::AssetBundleWriter manifest("StreamingAssets.bytes");
  manifest.AddManifest({{"res/ui/a.ab.bytes", {"res/ui/b.ab.bytes"}}, {"res/ui/b.ab.bytes", {}}});
  WriteFile("StreamingAssets.bytes", manifest.Build());
  WriteBundle("res/ui/a.ab.bytes", {{"Logo", "L"}, {"cfg", "C"}});
  WriteBundle("res/ui/b.ab.bytes", {{"b", "B"}});

  // The manifest is assigned first, since a's dependency on b is known only from it. The results
  // are globals, not locals, because later chunks read them through Eval.
  lua_.DoString(R"(
    rm.assetBundleManifest = rm:LoadAsset("StreamingAssets.bytes", {"AssetBundleManifest"})[1]
    local got = rm:LoadAsset("ui/a", {"logo", "none", "CFG"})
    first, second, third = got[1].name, got[2], got[3].name
    all = #rm:LoadAllAssets("ui/a")
    single = AppFramework.ResourceManager.StaticLoadAsset("ui/a", "cfg.txt").name
    statics = #AppFramework.ResourceManager.StaticLoadAllAssets("ui/b")
    missing = rm:LoadAsset("ui/none", {})
    kept = rm:UnloadAssetBundleByName("ui/a")
    AppFramework.ResourceManager.UnloadUnusedAssets()
  )");
  EXPECT_EQ(Eval("rm.assetBundleManifest.name"), "AssetBundleManifest");
  EXPECT_EQ(Eval("first .. ',' .. tostring(second) .. ',' .. third"), "Logo,nil,cfg");
  EXPECT_EQ(Eval("all"), "2");
  EXPECT_EQ(Eval("single"), "cfg");
  EXPECT_EQ(Eval("statics"), "1");
  EXPECT_EQ(Eval("missing"), "nil");
  EXPECT_EQ(Eval("#kept"), "0");  // a was loaded three times, b four
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 2);
  EXPECT_EQ(Count("res/ui/b.ab.bytes"), 3);
  EXPECT_EQ(engine::Device::Current().unloadUnusedAssetsCount(), 1);

  // a goes from 2 to 1 to 0 and b from 3 to 2 to 1, so the last list names a alone. The remaining
  // count of b is cleared by unloading everything, and the second such call meets an empty
  // manager.
  lua_.DoString(R"(
    rm:UnloadAssetBundleByName("ui/a", false)
    last = rm:UnloadAssetBundleByName("ui/a")
    rm:UnloadAllLoadedAssetBundles(false)
    rm:UnloadAllLoadedAssetBundles()
  )");
  EXPECT_EQ(Eval("table.concat(last, ',')"), "res/ui/a.ab.bytes");
  EXPECT_TRUE(rm_->loadedBundles().empty());
}

TEST_F(ResourceManagerLuaTest, ArgumentsMatchingNoFormRaise) {
  const std::string load = "invalid arguments to method: AppFramework.ResourceManager.LoadAsset";
  const std::string unload = "invalid arguments to method: AppFramework.ResourceManager.UnloadAssetBundleByName";
  const std::string all = "invalid arguments to method: AppFramework.ResourceManager.UnloadAllLoadedAssetBundles";
  struct Case {
    const char* chunk;
    // A reference to one of the three strings above, which outlive the loop.
    const std::string& error;
  };
  // The refused forms are a missing or non-table name list, a number as bundle name, a third
  // argument that is no function, one argument too many, a nil manager and a flag that is not a
  // boolean.
  for (const Case& c : {Case{"rm:LoadAsset('ui/a')", load}, Case{"rm:LoadAsset('ui/a', 'x')", load},
                        Case{"rm:LoadAsset(1, {})", load}, Case{"rm:LoadAsset('ui/a', 'x', function() end)", load},
                        Case{"rm:LoadAsset('ui/a', {}, 5)", load}, Case{"rm:LoadAsset('ui/a', {}, nil, 1)", load},
                        Case{"AppFramework.ResourceManager.LoadAsset(nil, 'ui/a', {})", load},
                        Case{"rm:UnloadAssetBundleByName()", unload}, Case{"rm:UnloadAssetBundleByName(1)", unload},
                        Case{"rm:UnloadAssetBundleByName('a', 'b')", unload},
                        Case{"rm:UnloadAllLoadedAssetBundles('x')", all}}) {
    SCOPED_TRACE(c.chunk);
    EXPECT_NE(ErrorOf(c.chunk).find(c.error), std::string::npos) << ErrorOf(c.chunk);
  }
  EXPECT_TRUE(rm_->loadRequests().empty());  // nothing was queued by the refused calls
  // Errors of the manager become Lua errors.
  AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>();
  // No bundle is written for this call: the lookup in the empty map fails before a file could
  // matter, and the exception's text must reach the script.
  EXPECT_NE(ErrorOf("rm:LoadAsset('ui/a', {})").find("no stored name for 'res/ui/a.ab.bytes'"), std::string::npos);
}

}  // namespace
