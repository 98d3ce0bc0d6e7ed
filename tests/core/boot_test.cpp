// The boot component on a simulated phone and a simulated editor: the packaged version check,
// the unpack by file list (name maps, masking, resumption, the copy bound, progress), and how
// it stands up to broken and hostile packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <thread>
#include <tuple>

#include "base/app_const.h"
#include "core/boot_support.h"
#include "core/file_list_unpack.h"
#include "core/game_begin.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/file_io.h"
#include "platform/engine/files/file_util.h"
#include "platform/engine/files/settings.h"
#include "platform/engine/ui/ui.h"
#include "resources/util.h"

namespace engine {
void PrintTo(RuntimePlatform platform, std::ostream* os) { *os << RuntimePlatformName(platform); }
}  // namespace engine

namespace boot_test {
namespace {

using AppFramework::AppConst;
using AppFramework::Main;
using AppFramework::tools::StoredName;
using engine::LogLevel;
using engine::RuntimePlatform;

const auto kPlatforms = ::testing::Values(RuntimePlatform::AndroidPlayer, RuntimePlatform::OSXEditor);

// The fixture for tables of cases, run on both identities.
template <class Case>
class BootTable : public BootTest, public ::testing::WithParamInterface<std::tuple<RuntimePlatform, Case>> {
 protected:
  BootTable() : BootTest(std::get<0>(this->GetParam())) {}
  const Case& param() const { return std::get<1>(this->GetParam()); }
};

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<RuntimePlatform, Case>>& info) {
  return std::string(engine::RuntimePlatformName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// The lines of a file list ("path|second").
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The file-list line of `path` in a generated list.
std::string ListLine(const PackageContents& contents, const std::string& path) {
  for (const std::string& line : Lines(contents.file_list)) {
    if (line.rfind(path + "|", 0) == 0) return line;
  }
  ADD_FAILURE() << path << " is not listed";
  return {};
}

// The game files of a package, as they must land in the data folder under packaged paths.
std::map<std::string, std::string> Expected(const PackageInput& pkg) {
  std::map<std::string, std::string> out;
  for (const GameFile& file : pkg.files) out[file.path] = Text(file.bytes);
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---------------------------------------------------------------------------------------
// The packaged version decides whether to unpack, and an interrupted unpack is resumed only
// for the same package version.

struct VersionCase {
  const char* name;
  friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
  std::optional<int> stored;   // stored "main_version" before the start
  int packaged;
  bool debug_mode;
  // An interrupted unpack: "needunzipfile.txt" lists two entries, and the copies it kept are
  // those of a package of this version (the installed one when it is the packaged version).
  std::optional<int> interrupted_copy_version;
  enum Outcome { UnpacksAll, UnpacksPending, UnpacksNothing } outcome;
  bool keeps_data_folder;
  std::optional<int> stored_after;
};

class VersionCheck : public BootTable<VersionCase> {};

TEST_P(VersionCheck, UnpacksWhenTheVersionChanged) {
  const VersionCase& c = param();
  const PackageInput pkg = MakeInput(c.packaged);
  const PackageContents contents = Install(pkg);
  if (c.stored) StoreVersion(*c.stored);
  WriteText(DataPath() / "marker.txt", "kept");
  const std::vector<std::string> pending = {ListLine(contents, "data/f001.txt"), ListLine(contents, "lua/Main.lua.bytes")};
  if (c.interrupted_copy_version) {
    LeaveInterruptedUnpack(*c.interrupted_copy_version == c.packaged
                               ? contents
                               : AppFramework::tools::BuildPackageContents(MakeInput(*c.interrupted_copy_version)),
                           Join(pending));
  }
  // Without an unpack the script comes from the built-in resources.
  if (c.outcome == VersionCase::UnpacksNothing) engine::TextResources::Register("lua/Main.lua", kMainScript);
  ASSERT_TRUE(LoadBoot([&](nlohmann::json& scene) {
    scene["objects"][3]["components"][0]["fields"]["DebugMode"] = c.debug_mode;
  }));

  RunBoot();

  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_FALSE(main_component()) << "the boot object removes itself";
  EXPECT_TRUE(MainRan());
  std::map<std::string, std::string> expected;
  if (c.keeps_data_folder) expected["marker.txt"] = "kept";
  const auto all = Expected(pkg);
  if (c.outcome == VersionCase::UnpacksAll) expected.insert(all.begin(), all.end());
  if (c.outcome == VersionCase::UnpacksPending) {
    for (const char* path : {"data/f001.txt", "lua/Main.lua.bytes"}) expected[path] = all.at(path);
  }
  EXPECT_EQ(GameFiles(), expected);
  EXPECT_EQ(StoredVersion(), c.stored_after);
  if (c.outcome == VersionCase::UnpacksNothing) {
    EXPECT_EQ(fs::exists(ConfigPath() / "config.json"), c.interrupted_copy_version.has_value())
        << "no unpack, so no configuration copy";
  } else {
    EXPECT_EQ(device().settings().GetInt("main_version_is_new"), 1);
    EXPECT_FALSE(fs::exists(DataPath() / "needunzipfile.txt")) << "a completed unpack removes the pending list";
    EXPECT_EQ(nlohmann::json::parse(ReadText(ConfigPath() / "config.json"))["main_version"], c.packaged);
  }
  EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    , VersionCheck,
    ::testing::Combine(
        kPlatforms,
        ::testing::Values(
            VersionCase{"FirstInstallWithVersionZero", std::nullopt, 0, false, std::nullopt, VersionCase::UnpacksAll,
                        false, 0},
            VersionCase{"EqualVersions", 3, 3, false, std::nullopt, VersionCase::UnpacksNothing, true, 3},
            VersionCase{"DevelopmentMode", 2, 3, true, std::nullopt, VersionCase::UnpacksNothing, true, 2},
            VersionCase{"ResumeSameVersion", 2, 3, false, 3, VersionCase::UnpacksPending, true, 3},
            VersionCase{"ResumeRefusedAfterPackageUpdate", 2, 3, false, 2, VersionCase::UnpacksAll, false, 3})),
    CaseName<VersionCase>);

// ---------------------------------------------------------------------------------------
// Name maps, masking, "OriginUnzip" and the built-in packed list.

// Reads the copy state at the end of each frame's callbacks, while copies hold their slots.
class SlotProbe : public engine::Component {
 public:
  engine::Handle<Main> main;
  int min_free = Main::kCopySlots;
  std::vector<size_t> pending_per_frame;
  bool saw_use_xor = false;

 protected:
  void LateUpdate() override {
    if (Main* m = main.get()) {
      min_free = std::min(min_free, m->freeCopySlots());
      if (m->phase() != Main::Phase::Unpacking) return;
      saw_use_xor = saw_use_xor || m->useXor();
      if (m->needUnzipCount() > 0) pending_per_frame.push_back(m->pendingFiles().size());
    }
  }
};

struct VariantCase {
  const char* name;
  friend void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }
  bool md5_names;
  bool xor_mask;
  std::optional<bool> origin_unzip;          // "OriginUnzip" in the configuration
  const char* usexor_switch;                 // replaces the map's switch text; nullptr: as built
  bool builtin_list;                         // the packed list only as the built-in resource
  bool files_under_stored_names;
  bool use_xor;
  bool publishes_maps;
};

class PackageVariants : public BootTable<VariantCase> {};

TEST_P(PackageVariants, CopiesEveryFileWhereTheScriptsLookForIt) {
  const VariantCase& c = param();
  PackageInput pkg = MakeInput(1);
  pkg.md5_names = c.md5_names;
  pkg.xor_mask = c.xor_mask;
  if (c.origin_unzip) pkg.config["OriginUnzip"] = *c.origin_unzip;
  if (c.usexor_switch) {
    std::string map = AppFramework::tools::BuildPackageContents(pkg).name_map;
    const std::string built = std::string(c.xor_mask ? "True" : "False") + "|usexor";
    map.replace(map.find(built), built.size(), std::string(c.usexor_switch) + "|usexor");
    pkg.name_map_text = map;
  }
  if (c.builtin_list) {
    const PackageContents plain = AppFramework::tools::BuildPackageContents(pkg);
    const auto packed = std::find_if(plain.entries.begin(), plain.entries.end(),
                                     [](const auto& e) { return e.name == "assets/files.txt.zip.bytes"; });
    ASSERT_NE(packed, plain.entries.end());
    engine::TextResources::Register("files.txt.zip", Text(packed->bytes));
    pkg.drop_entries.insert(packed->name);
  }
  Install(pkg);
  auto* probe = engine().CreateGameObject("Probe")->AddComponent<SlotProbe>();
  probe->main = LoadBoot();
  RunBoot();

  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(probe->saw_use_xor, c.use_xor);
  EXPECT_EQ(Main::OriginUnzip, c.origin_unzip.value_or(true));
  std::map<std::string, std::string> expected;
  for (const auto& [path, content] : Expected(pkg)) expected[c.files_under_stored_names ? StoredName(path) : path] = content;
  EXPECT_EQ(GameFiles(), expected);
  EXPECT_TRUE(MainRan()) << "the script locator finds \"Main\" where it was copied";
  ASSERT_EQ(AppConst::path2md5_Map != nullptr, c.publishes_maps);
  if (c.publishes_maps) {
    EXPECT_EQ(AppConst::path2md5_Map->at("lua/Main.lua.bytes"), StoredName("lua/Main.lua.bytes"));
    EXPECT_EQ(AppConst::md52path_Map->at(StoredName("data/f002.txt")), "data/f002.txt");
    EXPECT_EQ(AppConst::path2md5_Map, Main::path2md5_Map) << "the map read by the unpack is the one published";
  }
  EXPECT_EQ(fs::exists(DataPath() / "files.txt"), true);
  EXPECT_EQ(ReadText(DataPath() / "files.txt"), AppFramework::tools::BuildPackageContents(pkg).file_list);
}

INSTANTIATE_TEST_SUITE_P(
    , PackageVariants,
    ::testing::Combine(
        kPlatforms,
        ::testing::Values(
            VariantCase{"NoNameMap", false, false, std::nullopt, nullptr, false, false, false, false},
            VariantCase{"Md5NamesMaskedOriginUnzipAbsent", true, true, std::nullopt, nullptr, false, true, true, true},
            VariantCase{"Md5NamesMaskedOriginUnzipTrue", true, true, true, nullptr, false, true, true, true},
            VariantCase{"Md5NamesMaskedOriginUnzipFalse", true, true, false, nullptr, false, false, true, false},
            // Only the exact text "True" switches masking on: an unmasked package whose switch
            // reads "true" must be copied as it is.
            VariantCase{"UsexorLowerCaseLeavesMaskingOff", true, false, std::nullopt, "true", false, true, false, true},
            VariantCase{"BuiltInPackedList", false, false, std::nullopt, nullptr, true, false, false, false})),
    CaseName<VariantCase>);

// ---------------------------------------------------------------------------------------
// The copy bound, the progress shown, and the destroy step.

class BootOnBoth : public BootOnPlatform {};

TEST_P(BootOnBoth, AtMostFiftyCopiesHoldASlotAtOnce) {
  Install(MakeInput(1, 120));
  Main* main = LoadBoot();
  auto* probe = engine().CreateGameObject("Probe")->AddComponent<SlotProbe>();
  probe->main = main;
  RunBoot();

  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles().size(), 121u);
  EXPECT_GE(probe->min_free, 0);
  EXPECT_EQ(probe->min_free, 0) << "the bound is reached";
  // The workers write the files while the frame goes on, so the files seen new in a frame do
  // not show the bound; the file operations in flight do (one per copy holding a slot).
  EXPECT_LE(engine().Service<engine::FileIo>().peakInFlight(), 50u);
  ASSERT_FALSE(probe->pending_per_frame.empty());
  for (size_t i = 1; i < probe->pending_per_frame.size(); ++i) {
    EXPECT_LE(probe->pending_per_frame[i - 1] - probe->pending_per_frame[i], 50u) << "frame " << i;
  }
}

TEST_P(BootOnBoth, TheLoadingBarShowsTheShareCopied) {
  Install(MakeInput(1, 199));  // 200 listed files with Main
  Main* main = LoadBoot();
  engine::ui::Image* bar = main->loadingbar_image.get();
  engine::ui::Image* background = main->unzip_bg.get();
  std::set<float> shown;
  bool screen_checked = false;
  while (main_component() && !engine::Application::Failed()) {
    log_.Clear();
    Step();
    if (!main_component()) break;
    const auto lines = log_.Texts(LogLevel::Info);
    const auto line = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& text) {
      return text.rfind("剩余", 0) == 0;
    });
    if (line == lines.rend()) continue;
    size_t left = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "剩余%zu个文件需要解压", &left), 1) << *line;
    EXPECT_EQ(*line, "剩余" + std::to_string(left) + "个文件需要解压");
    ASSERT_EQ(main->needUnzipCount(), 200u);
    EXPECT_EQ(bar->fillAmount(), 1.0f - static_cast<float>(left) / 200.0f) << *line;
    shown.insert(bar->fillAmount());
    if (!screen_checked) {
      screen_checked = true;
      EXPECT_TRUE(background->enabled());
      ASSERT_TRUE(background->sprite()) << "the packaged picture is shown";
      EXPECT_EQ(background->sprite()->normalizedPivot().x, 0);
      EXPECT_EQ(background->sprite()->normalizedPivot().y, 0);
      EXPECT_EQ(background->sprite()->rect().width, background->sprite()->texture()->width());
      EXPECT_FALSE(main->logo->enabled());
      EXPECT_TRUE(main->loadingbar_di->enabled());
      EXPECT_TRUE(bar->enabled());
      EXPECT_TRUE(main->unzip_text->enabled());
    }
  }
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_TRUE(screen_checked);
  // The copies complete on the I/O workers, so how many end in a frame varies; the bar moves
  // through shares between the empty and the full one.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](float share) { return share > 0 && share < 1; }));
}

TEST_P(BootOnBoth, DestroyDuringCopiesKeepsExactlyTheRestForTheNextStart) {
  const PackageInput pkg = MakeInput(1, 120);
  const PackageContents contents = Install(pkg);
  Main* main = LoadBoot();
  while (main->pendingFiles().empty() || main->pendingFiles().size() == 121) {
    Step();
    ASSERT_TRUE(main_component());
  }
  std::vector<std::string> remaining;
  for (const auto& [path, second] : main->pendingFiles().entries()) remaining.push_back(path + "|" + second);
  ASSERT_GT(remaining.size(), 0u);

  engine::DestroyImmediate(main->gameObject());
  EXPECT_EQ(Lines(ReadText(DataPath() / "needunzipfile.txt")), remaining);
  // Every entry not kept has been copied whole.
  const auto all = Expected(pkg);
  const auto files = GameFiles();
  for (const auto& [path, content] : all) {
    if (std::none_of(remaining.begin(), remaining.end(), [&](const std::string& l) { return l.rfind(path + "|", 0) == 0; })) {
      EXPECT_EQ(files.count(path) ? files.at(path) : "<missing>", content) << path;
    }
  }
  EXPECT_FALSE(StoredVersion().has_value());
  Step();
  EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});

  // The next start copies only what was left.
  // A copied entry (the copies end in the order their operations complete, not always in the
  // list's order).
  std::string done;
  for (const std::string& line : Lines(contents.file_list)) {
    if (std::count(remaining.begin(), remaining.end(), line) == 0) {
      done = line.substr(0, line.find('|'));
      break;
    }
  }
  ASSERT_FALSE(done.empty()) << "an entry was copied";
  WriteText(DataPath() / done, "already copied");
  Restart();
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  auto expected = all;
  expected[done] = "already copied";
  EXPECT_EQ(GameFiles(), expected);
  EXPECT_EQ(StoredVersion(), 1);
  EXPECT_FALSE(fs::exists(DataPath() / "needunzipfile.txt"));
  EXPECT_TRUE(MainRan());
}

// The copies are written without a sync each: a destroy in the middle makes them durable
// before the pending list stops naming them, so a power loss right after cannot lose a file
// the list says is done.
TEST_P(BootOnBoth, DestroyDuringCopiesSyncsTheCopiesBeforeThePendingListDropsThem) {
  const PackageContents contents = Install(MakeInput(1, 120));
  Main* main = LoadBoot();
  while (main->pendingFiles().empty() || main->pendingFiles().size() == 121) {
    Step();
    ASSERT_TRUE(main_component());
  }
  std::vector<std::string> list_at_sync;
  engine::SetFileSystemSyncObserver([&](const std::string& folder) {
    if (fs::equivalent(folder, DataPath())) list_at_sync.push_back(ReadText(DataPath() / "needunzipfile.txt"));
  });
  engine::DestroyImmediate(main->gameObject());
  engine::SetFileSystemSyncObserver(nullptr);
  ASSERT_EQ(list_at_sync.size(), 1u) << "one sync of the data folder";
  EXPECT_EQ(list_at_sync[0], contents.file_list) << "synced while the list still named every file";
  EXPECT_NE(ReadText(DataPath() / "needunzipfile.txt"), contents.file_list);
}

TEST_P(BootOnBoth, DestroyBeforeTheCopiesStartLeavesThePendingListAsItIs) {
  const PackageContents contents = Install(MakeInput(2));
  const std::string pending = ListLine(contents, "data/f002.txt") + "\n\n" + ListLine(contents, "lua/Main.lua.bytes") + "\n";
  LeaveInterruptedUnpack(contents, pending);
  Main* main = LoadBoot();
  // Android: waiting for the name map; elsewhere: waiting for the background picture.
  const Main::Phase waiting_in = android() ? Main::Phase::Unpacking : Main::Phase::Checking;
  while (main->phase() != waiting_in) {
    Step();
    ASSERT_LT(engine().time().frame_count, 100);
  }
  ASSERT_TRUE(main->pendingFiles().empty());

  engine::DestroyImmediate(main->gameObject());
  EXPECT_EQ(ReadText(DataPath() / "needunzipfile.txt"), pending);
  EXPECT_FALSE(StoredVersion().has_value());
}

// ---------------------------------------------------------------------------------------
// Hostile packages: nothing outside the data folder changes, nothing is copied, and the
// start-up fails naming the entry.

struct HostileCase {
  const char* name;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
  std::string listed;      // a file-list entry added to the generated list ("" for none)
  std::string map_target;  // with md5 names: the stored name given to "data/f000.txt"
  std::string list_target; // with md5 names: the stored name given to the packed list
  std::string named;       // what the error line must name
};

class HostilePackage : public BootTable<HostileCase> {};

TEST_P(HostilePackage, IsRefusedBeforeAnythingIsWritten) {
  const HostileCase& c = param();
  PackageInput pkg = MakeInput(1);
  pkg.check_paths = false;
  std::string bait_name;
  if (!c.listed.empty()) {
    std::string listed = c.listed;
    if (listed == "<absolute>") listed = (root_ / "victim.txt").string();
    pkg.file_list_text = AppFramework::tools::BuildPackageContents(pkg).file_list + listed + "|1\n";
    bait_name = listed;
  } else {
    pkg.md5_names = true;
    std::string map = AppFramework::tools::BuildPackageContents(pkg).name_map;
    const std::string from = c.map_target.empty() ? StoredName("files.txt.zip.bytes") : StoredName("data/f000.txt");
    bait_name = c.map_target.empty() ? c.list_target : c.map_target;
    map.replace(map.find(from + "|"), from.size(), bait_name);
    pkg.name_map_text = map;
  }
  // A careless unpacker would find the entry's source in the package.
  if (bait_name[0] != '/' && bait_name.find('\0') == std::string::npos) pkg.raw_entries.push_back({"assets/" + bait_name, ToBytes("bait"), true});
  WriteText(root_ / "victim.txt", "untouched");
  fs::create_directories(device().persistentDataPath());
  Install(pkg);
  auto outside = [&] {
    const std::string data = fs::relative(DataPath(), root_).generic_string();
    const std::string config = fs::relative(ConfigPath(), root_).generic_string();
    return Tree(root_, {data, config});
  };
  const auto before = outside();
  LoadBoot();

  RunBoot();

  EXPECT_TRUE(engine::Application::Failed());
  EXPECT_TRUE(main_component()) << "the boot screen stays";
  EXPECT_EQ(outside(), before);
  EXPECT_EQ(GameFiles(), (std::map<std::string, std::string>{})) << "nothing is copied";
  EXPECT_FALSE(StoredVersion().has_value());
  const auto errors = log_.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(c.named), std::string::npos) << errors[0];
  EXPECT_NE(engine::Application::FailureMessage().find(c.named), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    , HostilePackage,
    ::testing::Combine(kPlatforms,
                       ::testing::Values(HostileCase{"DotDotEntry", "../escape.txt", "", "", "../escape.txt"},
                                         HostileCase{"NestedDotDotEntry", "data/../../escape.txt", "", "",
                                                     "data/../../escape.txt"},
                                         HostileCase{"AbsoluteEntry", "<absolute>", "", "", "victim.txt"},
                                         HostileCase{"BackslashEntry", "..\\escape.txt", "", "", "..\\escape.txt"},
                                         HostileCase{"NulInEntry", std::string("data/f\0x.txt", 12), "", "", "\\x00"},
                                         HostileCase{"NameMapPointsOutside", "", "../../escape.txt", "",
                                                     "../../escape.txt"},
                                         HostileCase{"PackedListNamePointsOutside", "", "", "../list.bytes",
                                                     "../list.bytes"},
                                         // Names that collide in the data folder.
                                         HostileCase{"FileAndFolderOfOneName", "data/f000.txt/inner", "", "",
                                                     "data/f000.txt/inner"},
                                         HostileCase{"FolderNamedLikeTheFileList", "files.txt/inner", "", "",
                                                     "files.txt/inner"},
                                         HostileCase{"TwoFilesOnOneStoredName", "", StoredName("data/f001.txt"), "",
                                                     StoredName("data/f001.txt")})),
    CaseName<HostileCase>);

// ---------------------------------------------------------------------------------------
// A broken configuration: one error line naming the file and the problem, nothing unpacked.

struct ConfigCase {
  const char* name;
  friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> text;  // the packaged config.json; nullopt: the entry is missing
  const char* problem;              // nullptr: the configuration is sound
  std::optional<int> stored;        // with a sound configuration: the version stored
  const char* warning = nullptr;    // with a sound configuration: the one warning it logs
};

class PackagedConfig : public BootTable<ConfigCase> {};

TEST_P(PackagedConfig, IsReadOrRefusedWithOneErrorLine) {
  const ConfigCase& c = param();
  PackageInput pkg = MakeInput(1);
  if (c.text) pkg.raw_entries.push_back({"assets/config.json", ToBytes(*c.text), true});
  else pkg.drop_entries.insert("assets/config.json");
  Install(pkg);
  LoadBoot();

  RunBoot();

  if (!c.problem) {
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    EXPECT_EQ(StoredVersion(), c.stored);
    EXPECT_TRUE(MainRan());
    const auto warnings = log_.Texts(LogLevel::Warning);
    const auto about_config = std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.find("config.json") != std::string::npos;
    });
    EXPECT_EQ(about_config, c.warning ? 1 : 0);
    if (c.warning) {
      EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.warning));
    }
    return;
  }
  EXPECT_TRUE(engine::Application::Failed());
  const auto errors = log_.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(log_.Count(LogLevel::Exception), 0u);
  EXPECT_NE(errors[0].find("config.json"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
  EXPECT_NE(engine::Application::FailureMessage().find(c.problem), std::string::npos);
  EXPECT_TRUE(main_component()) << "the boot screen stays";
  EXPECT_FALSE(fs::exists(DataPath())) << "nothing is unpacked";
  EXPECT_FALSE(StoredVersion().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    , PackagedConfig,
    ::testing::Combine(
        kPlatforms,
        ::testing::Values(ConfigCase{"Missing", std::nullopt, "config.json: the packaged configuration is missing",
                                     std::nullopt},
                          ConfigCase{"NotJson", R"({"main_version": )", "not valid JSON", std::nullopt},
                          ConfigCase{"NotAnObject", "[1, 2]", "not a JSON object", std::nullopt},
                          ConfigCase{"NoVersion", R"({"unzip_bg": "unzip_bg.jpg"})", "\"main_version\" is missing",
                                     std::nullopt},
                          ConfigCase{"VersionAsText", R"({"main_version": "3"})", "not a number", std::nullopt},
                          ConfigCase{"VersionTooLarge", R"({"main_version": 2147483648})", "outside the 32-bit range",
                                     std::nullopt},
                          ConfigCase{"VersionTooSmall", R"({"main_version": -2147483649})", "outside the 32-bit range",
                                     std::nullopt},
                          ConfigCase{"VersionHuge", R"({"main_version": 1e300})", "outside the 32-bit range",
                                     std::nullopt},
                          ConfigCase{"VersionBeyondDoubles", R"({"main_version": 1e400})", "not valid JSON",
                                     std::nullopt},
                          ConfigCase{"LargestVersion", R"({"main_version": 2147483647})", nullptr, 2147483647},
                          ConfigCase{"SmallestVersion", R"({"main_version": -2147483648})", nullptr, -2147483647 - 1},
                          ConfigCase{"FractionTruncated", R"({"main_version": 3.75})", nullptr, 3,
                                     "\"main_version\" 3.75 is not a whole number; taken as 3"},
                          ConfigCase{"WholeNumberWithAPoint", R"({"main_version": 4.0})", nullptr, 4},
                          // The value that stands for no stored version.
                          ConfigCase{"VersionMinusOne", R"({"main_version": -1})", "-1 stands for no stored version",
                                     std::nullopt},
                          ConfigCase{"VersionTruncatedToMinusOne", R"({"main_version": -1.5})",
                                     "-1 stands for no stored version", std::nullopt},
                          ConfigCase{"NegativeVersion", R"({"main_version": -2})", nullptr, -2})),
    CaseName<ConfigCase>);

// ---------------------------------------------------------------------------------------
// Failed copies keep their entries for the next start; missing files are skipped.

struct CopyFailureCase {
  const char* name;
  friend void PrintTo(const CopyFailureCase& c, std::ostream* os) { *os << c.name; }
  bool read_error;  // the packaged file cannot be read; else the target cannot be written
};

class CopyFailure : public BootTable<CopyFailureCase> {};

TEST_P(CopyFailure, FailsTheStartUpAndTheNextStartResumes) {
  const CopyFailureCase& c = param();
  PackageInput pkg = MakeInput(4);
  pkg.compress = false;
  const PackageContents contents = Install(pkg);
  const std::string broken = "data/f001.txt";
  const std::string content = "content of " + broken;
  // An interrupted unpack of this package, so the data folder is kept.
  LeaveInterruptedUnpack(contents, contents.file_list);
  const fs::path blocker = DataPath() / broken / "blocker";
  const fs::path packaged = device().dataPath() + "/" + AppConst::AssetDir + "/" + broken;
  if (!c.read_error) {
    WriteText(blocker, "a folder where the file goes");
  } else if (android()) {
    // Damage the stored entry: its bytes no longer match the archive's checksum.
    std::string apk = ReadText(device().dataPath());
    const size_t at = apk.find(content);
    ASSERT_NE(at, std::string::npos);
    apk[at] ^= 0x20;
    WriteText(device().dataPath(), apk);
  } else {
    fs::remove(packaged);
    WriteText(packaged / "inside", "a folder where the packaged file was");
  }
  LoadBoot();

  RunBoot();

  ASSERT_TRUE(engine::Application::Failed());
  EXPECT_TRUE(main_component()) << "the boot screen stays";
  const auto errors = log_.Texts(LogLevel::Error);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(broken) != std::string::npos; }))
      << "an error names the file";
  const std::string kept = ListLine(contents, broken) + "\n";
  EXPECT_EQ(ReadText(DataPath() / "needunzipfile.txt"), kept);
  EXPECT_FALSE(StoredVersion().has_value());
  EXPECT_EQ(GameFiles().count("data/f000.txt"), 1u) << "the other files are copied";
  EXPECT_EQ(main_component()->freeCopySlots(), Main::kCopySlots) << "every slot is given back";
  EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});

  // Destroying the failed boot component writes nothing more.
  WriteText(DataPath() / "needunzipfile.txt", "marker");
  engine::DestroyImmediate(main_component()->gameObject());
  EXPECT_EQ(ReadText(DataPath() / "needunzipfile.txt"), "marker");
  WriteText(DataPath() / "needunzipfile.txt", kept);

  // Once the cause is gone, the next start copies what was left and finishes.
  WriteText(DataPath() / "data/f000.txt", "not copied again");
  if (c.read_error) Install(pkg);
  else fs::remove_all(DataPath() / broken);
  Restart();
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(ReadText(DataPath() / broken), content);
  EXPECT_EQ(ReadText(DataPath() / "data/f000.txt"), "not copied again");
  EXPECT_EQ(StoredVersion(), 4);
  EXPECT_TRUE(MainRan());
}

INSTANTIATE_TEST_SUITE_P(, CopyFailure,
                         ::testing::Combine(kPlatforms, ::testing::Values(CopyFailureCase{"WriteError", false},
                                                                          CopyFailureCase{"ReadError", true})),
                         CaseName<CopyFailureCase>);

TEST_P(BootOnBoth, AListedFileMissingFromThePackageIsSkippedWithAWarning) {
  PackageInput pkg = MakeInput(1);
  pkg.file_list_text = AppFramework::tools::BuildPackageContents(pkg).file_list + "data/missing.txt|0\n";
  Install(pkg);
  LoadBoot();

  RunBoot();

  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "data/missing.txt"));
  EXPECT_EQ(GameFiles(), Expected(pkg));
  EXPECT_FALSE(fs::exists(DataPath() / "needunzipfile.txt"));
  EXPECT_EQ(StoredVersion(), 1);
}

// The file list names files of the package: one that inflates to more than
// FileListUnpack::ListSizeLimit of the package's file count refuses the package and leaves
// nothing derived from it; a list of exactly that size unpacks.
TEST_P(BootOnBoth, AFileListLargerThanThePackageCanListIsRefusedLeavingNothing) {
  for (const uint64_t over : {uint64_t{0}, uint64_t{1}}) {
    SCOPED_TRACE(over);
    if (over) Restart();
    PackageInput pkg = MakeInput(static_cast<int>(1 + over));
    const PackageContents plain = AppFramework::tools::BuildPackageContents(pkg);
    const size_t files = static_cast<size_t>(std::count_if(plain.entries.begin(), plain.entries.end(), [](const auto& e) {
      return e.name.rfind("assets/", 0) == 0;
    }));
    const uint64_t size = AppFramework::FileListUnpack::ListSizeLimit(files) + over;
    // Empty lines are skipped, so the padded list names the same files.
    pkg.file_list_text = plain.file_list + std::string(size - plain.file_list.size(), '\n');
    Install(pkg);
    LoadBoot();

    RunBoot();

    if (!over) {
      ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
      EXPECT_EQ(GameFiles(), Expected(pkg));
      EXPECT_EQ(fs::file_size(DataPath() / "files.txt"), size);
      EXPECT_EQ(StoredVersion(), 1);
      continue;
    }
    EXPECT_TRUE(engine::Application::Failed());
    const auto errors = log_.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("files.txt.zip.bytes: the packed file list inflates to more than"),
              std::string::npos)
        << errors[0];
    for (const char* kept : {"files.txt", "files.txt.zip.bytes", "needunzipfile.txt"})
      EXPECT_FALSE(fs::exists(DataPath() / kept)) << kept;
    EXPECT_EQ(GameFiles(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
    EXPECT_FALSE(StoredVersion().has_value());
  }
}

// A bad file list or name map: the one error line names the package's entry at fault (the
// packed list or the name map as the package holds them, not their copies in the data
// folder), and the line or path once.

struct BadListCase {
  const char* name;
  friend void PrintTo(const BadListCase& c, std::ostream* os) { *os << c.name; }
  std::string extra_line;  // added to the generated file list
  bool drop_from_map;      // with md5 names: the name map loses "data/f000.txt"
  const char* named;       // the package's entry the error names (by its packaged path)
  const char* problem;     // what it says, once
};

class BadFileList : public BootTable<BadListCase> {};

TEST_P(BadFileList, IsAnErrorNamingThePackagesEntry) {
  const BadListCase& c = param();
  PackageInput pkg = MakeInput(1);
  pkg.check_paths = false;
  pkg.md5_names = c.drop_from_map;
  const PackageContents generated = AppFramework::tools::BuildPackageContents(pkg);
  if (!c.extra_line.empty()) pkg.file_list_text = generated.file_list + c.extra_line + "\n";
  if (c.drop_from_map) {
    std::string map = generated.name_map;
    const size_t line = map.find(StoredName("data/f000.txt") + "|");
    map.erase(line, map.find('\n', line) + 1 - line);
    pkg.name_map_text = map;
  }
  Install(pkg);
  LoadBoot();

  RunBoot();

  EXPECT_TRUE(engine::Application::Failed());
  const auto errors = log_.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  const std::string& error = errors[0];
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = error.find(what); at != std::string::npos; at = error.find(what, at + what.size())) ++n;
    return n;
  };
  const std::string in_package = android() ? "base.apk!/assets/" : "/";
  // With md5 names the packed list has its stored name.
  const std::string list = c.drop_from_map ? StoredName(c.named) : c.named;
  EXPECT_EQ(count(in_package + list + ": "), 1u) << error;
  if (c.drop_from_map) {
    EXPECT_EQ(count(in_package + AppFramework::tools::NameMapFileName(AppConst::PbxorKey)), 1u) << error;
  }
  EXPECT_EQ(count(c.problem), 1u) << error;
  EXPECT_EQ(count(DataPath().string()), 0u) << error;
  EXPECT_FALSE(StoredVersion().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    , BadFileList,
    ::testing::Combine(
        kPlatforms,
        ::testing::Values(
            BadListCase{"LineWithoutBar", "data/nobar.txt", false, "files.txt.zip.bytes",
                        "line 5 has no \"|\" between its two fields"},
            BadListCase{"RepeatedPath", "data/f001.txt|1", false, "files.txt.zip.bytes",
                        "line 5 repeats the path 'data/f001.txt'"},
            BadListCase{"UnsafePath", "data/../../x.txt|1", false, "files.txt.zip.bytes", "data/../../x.txt"},
            BadListCase{"MapLacksAListedPath", "", true, "files.txt.zip.bytes",
                        "the listed file 'data/f000.txt' has no entry in the name map "})),
    CaseName<BadListCase>);

// ---------------------------------------------------------------------------------------
// The boot component itself: references, later wakes in the same process.

struct ReferenceCase {
  const char* name;
  friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
};

class MissingReference : public BootTable<ReferenceCase> {};

TEST_P(MissingReference, IsAnErrorNamingTheField) {
  Install(MakeInput(1));
  LoadBoot([&](nlohmann::json& scene) { scene["objects"][3]["components"][1]["fields"].erase(param().name); });

  RunBoot(10);

  EXPECT_TRUE(engine::Application::Failed());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, std::string("\"") + param().name + "\" is not set"));
  EXPECT_NE(engine::Application::FailureMessage().find(param().name), std::string::npos);
  EXPECT_FALSE(fs::exists(DataPath()));
}

INSTANTIATE_TEST_SUITE_P(, MissingReference,
                         ::testing::Combine(::testing::Values(RuntimePlatform::OSXEditor),
                                            ::testing::Values(ReferenceCase{"loadingbar_di"}, ReferenceCase{"loadingbar_image"},
                                                              ReferenceCase{"unzip_text"}, ReferenceCase{"unzip_bg"},
                                                              ReferenceCase{"logo"}, ReferenceCase{"gb"})),
                         CaseName<ReferenceCase>);

TEST_P(BootOnBoth, ALaterBootComponentNamesTheMapAgainButKeepsTheSettings) {
  Install(MakeInput(1));
  Main* first = LoadBoot();
  EXPECT_EQ(first->nameMapFile(), AppFramework::Util::md5(AppConst::kDefaultPbxorKey) + ".bytes");
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed());
  const std::string debug_lua_dir = AppConst::DebugLuaDir.value_or("");

  NewEngine();
  AppConst::PbxorKey = "another key";
  Main* second = LoadBoot([](nlohmann::json& scene) {
    scene["objects"][3]["components"][0]["fields"]["ConfName"] = "other.json";
  });
  EXPECT_EQ(second->nameMapFile(), AppFramework::Util::md5("another key") + ".bytes");
  EXPECT_EQ(AppConst::ConfName, "config.json") << "the settings are copied on the first wake only";
  EXPECT_EQ(AppConst::DebugLuaDir.value_or(""), debug_lua_dir);
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_TRUE(MainRan());
}

// On Android the configuration copy is fetched from the package; a failing fetch is tried
// again once a frame, each failure logged, until one succeeds.
TEST_F(BootTest, TheAndroidConfigurationCopyIsRetriedOnceAFrame) {
  Install(MakeInput(5));
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed());
  // A later pass of the process reads the copy (version 5), finds the stored version
  // differing and copies the configuration again, from a package that has none.
  StoreVersion(4);
  PackageInput without = MakeInput(5);
  without.drop_entries.insert("assets/config.json");
  Install(without);
  NewEngine();
  Main* main = LoadBoot();
  while (main->phase() != Main::Phase::Checking || !log_.Contains(LogLevel::Warning, "copying the configuration failed")) {
    Step();
    ASSERT_LT(engine().time().frame_count, 100);
  }
  log_.Clear();
  const size_t tasks = engine().runningTaskCount();
  const int frames = 20;
  Step(frames);
  size_t failures = 0;
  for (const std::string& text : log_.Texts(LogLevel::Warning)) {
    failures += text.find("copying the configuration failed") != std::string::npos;
    EXPECT_NE(text.find("config.json"), std::string::npos);
  }
  EXPECT_EQ(failures, static_cast<size_t>(frames)) << "one attempt a frame";
  EXPECT_EQ(engine().runningTaskCount(), tasks) << "the same task retries; nothing nests";
  EXPECT_TRUE(main_component());

  Install(MakeInput(5));
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(StoredVersion(), 5);
  EXPECT_TRUE(MainRan());
}

INSTANTIATE_TEST_SUITE_P(, BootOnBoth, kPlatforms, PlatformName);

// The copies with the engine's own completion budget: several steps of the copies complete
// within a frame, on the I/O workers, and the bound of 50 still holds at every moment.
class BootWithWorkers : public BootOnPlatform {
 protected:
  BootWithWorkers() { completion_budget_ = engine::FileIo::kCompletionBudget; }
};

TEST_P(BootWithWorkers, CopiesOnWorkerThreadsKeepTheSlotBoundAndCopyEveryFile) {
  const PackageInput pkg = MakeInput(1, 400);
  Install(pkg);
  Main* main = LoadBoot();
  auto* probe = engine().CreateGameObject("Probe")->AddComponent<SlotProbe>();
  probe->main = main;
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles(), Expected(pkg));
  EXPECT_GE(probe->min_free, 0);
  const engine::FileIo& io = engine().Service<engine::FileIo>();
  EXPECT_LE(io.peakInFlight(), static_cast<size_t>(Main::kCopySlots)) << "one operation a copy, 50 copies at most";
  EXPECT_EQ(io.inFlight(), 0u);
  EXPECT_FALSE(fs::exists(DataPath() / "needunzipfile.txt"));
  EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
  EXPECT_TRUE(MainRan());
}

// Destroyed while copies are on the workers: once the destroy returns nothing more is
// written, and the saved list names exactly the files not written.
TEST_P(BootWithWorkers, DestroyWithCopiesOnWorkerThreadsSavesExactlyWhatIsLeft) {
  const PackageInput pkg = MakeInput(1, 3000);
  const PackageContents contents = Install(pkg);
  Main* main = LoadBoot();
  while (main->pendingFiles().empty() || main->pendingFiles().size() == 3001) {
    Step();
    ASSERT_TRUE(main_component());
  }
  engine::DestroyImmediate(main->gameObject());
  const auto files = GameFiles();
  const std::vector<std::string> left = Lines(ReadText(DataPath() / "needunzipfile.txt"));
  ASSERT_FALSE(left.empty());
  const std::set<std::string> kept(left.begin(), left.end());
  for (const std::string& line : Lines(contents.file_list)) {
    const std::string path = line.substr(0, line.find('|'));
    EXPECT_EQ(files.count(path) == 1, kept.count(line) == 0) << path;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Step(3);
  EXPECT_EQ(GameFiles(), files) << "nothing is written after the destroy";
}

INSTANTIATE_TEST_SUITE_P(, BootWithWorkers, kPlatforms, PlatformName);

}  // namespace
}  // namespace boot_test
