// The unpack from archive parts: a package whose config.json lists "unzips" brings its game
// files as one zip archive cut into parts, extracted on a background thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <sys/stat.h>
#include <zip.h>

#include "boot_support.h"
#include "support/zip_in_memory.h"
#include "core/archive_parts_unpack.h"
#include "core/file_list_unpack.h"
#include "platform/engine/base/application.h"
#include "platform/engine/ui/ui.h"
#include "resources/util.h"

namespace boot_test {
namespace {

using AppFramework::ArchivePartsUnpack;
using AppFramework::Main;
using engine::LogLevel;
using engine::RuntimePlatform;

// A zip archive of `entries` (name -> content); a name ending in "@link" is stored as a
// symbolic link (Unix mode) named without the suffix, pointing at its content, and one ending
// in "@again" is a second entry of the name without the suffix.
Bytes ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::pair<std::string, std::string>> renames;
  std::vector<test_support::ZipEntryIn> in;
  for (const auto& [raw_name, content] : entries) {
    test_support::ZipEntryIn entry{raw_name, Bytes(content.begin(), content.end())};
    if (entry.name.size() > 5 && entry.name.ends_with("@link")) {
      entry.name.resize(entry.name.size() - 5);
      entry.unix_mode = S_IFLNK | 0777u;
    }
    if (entry.name.ends_with("@again")) {
      // Written under a stand-in name of the same length, renamed once the archive is made.
      entry.name.resize(entry.name.size() - 6);
      std::string stand_in = entry.name;
      stand_in.back() = '\x01';
      renames.emplace_back(stand_in, entry.name);
      entry.name = stand_in;
    }
    in.push_back(std::move(entry));
  }
  Bytes bytes = test_support::ZipInMemory(in);
  for (const auto& [from, to] : renames) AppFramework::tools::RenameEntry(bytes, from, to);
  return bytes;
}

// A package whose only game content is the archive `zip`, cut into one part.
PackageInput WithArchive(int version, const Bytes& zip) {
  PackageInput pkg = MakeInput(version, 0);
  pkg.files.clear();
  pkg.config["unzips"] = {"game.zip.001"};
  pkg.raw_entries.push_back({"assets/game.zip.001", zip, false});
  return pkg;
}

void WaitForExtractionThreads() {
  for (int i = 0; i < 2000 && ArchivePartsUnpack::RunningExtractions() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(ArchivePartsUnpack::RunningExtractions(), 0) << "the extraction thread did not stop";
}

class ArchivePartsThread : public BootOnPlatform {
 protected:
  // The extraction runs on its own thread, so frames alone do not bound it: steps frames until
  // the boot object is gone or the start-up failed, for at most a minute of wall-clock time.
  void RunBoot() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (main_component() && !engine::Application::Failed() && std::chrono::steady_clock::now() < until) {
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(!main_component() || engine::Application::Failed()) << "the start-up did not end";
  }

  void TearDown() override {
    WaitForExtractionThreads();
    BootOnPlatform::TearDown();
  }
};

TEST_P(ArchivePartsThread, ThreePartsGiveTheSameFilesAsTheFileListUnpack) {
  for (bool md5_names : {false, true}) {
    SCOPED_TRACE(md5_names ? "md5 names" : "plain names");
    PackageInput pkg = MakeInput(md5_names ? 3 : 1, 40);
    pkg.md5_names = md5_names;
    Install(pkg);
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    const auto by_list = Tree(DataPath());
    // The archive holds every file of the data folder but "files.txt", which it unpacks.
    const long long entries =
        std::count_if(by_list.begin(), by_list.end(), [](const auto& file) { return file.second != "<dir>"; }) - 1;

    pkg.config["main_version"] = pkg.config["main_version"].get<int>() + 1;
    pkg.archive_parts = 3;
    const PackageContents contents = Install(pkg);
    ASSERT_EQ(contents.archive_parts, (std::vector<std::string>{"game.zip.001", "game.zip.002", "game.zip.003"}));
    Restart();
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    EXPECT_EQ(Tree(DataPath()), by_list) << "the same files, the file list and the name map included";
    EXPECT_EQ(StoredVersion(), pkg.config["main_version"].get<int>());
    EXPECT_TRUE(MainRan());
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "unzip total files: " + std::to_string(entries)));
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "unzip Validate: True"));
    Restart();
  }
}

TEST_P(ArchivePartsThread, TheBarFollowsTheExtractedEntriesFromZeroToOne) {
  PackageInput pkg = MakeInput(1, 400);
  pkg.archive_parts = 2;
  Install(pkg);
  Main* main = LoadBoot();
  engine::ui::Image* bar = main->loadingbar_image.get();
  std::vector<float> shown;
  while (main_component() && !engine::Application::Failed()) {
    Step();
    // The bar goes with the boot object at the end of start-up.
    if (main_component() && main->phase() != Main::Phase::Finished) shown.push_back(bar->fillAmount());
  }
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.front(), 0.0f);
  EXPECT_LE(shown.back(), 1.0f);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]) << "frame " << i;
  // The last value, shown in the frame the boot object goes, is the whole: the runner's
  // progress line reads "100%" (tests/app/runner_test.cpp).
}

TEST_P(ArchivePartsThread, AnArchiveWithNoEntriesShowsANumberAndFailsForItsMissingList) {
  Install(WithArchive(1, ZipOf({})));
  Main* main = LoadBoot();
  RunBoot();
  EXPECT_TRUE(engine::Application::Failed());
  EXPECT_FALSE(std::isnan(main->archiveUnpack().progress()));
  EXPECT_NE(engine::Application::FailureMessage().find("cannot unpack the file list of the archive"), std::string::npos)
      << engine::Application::FailureMessage();
  EXPECT_EQ(StoredVersion(), std::nullopt);
}

// The archive's packed file list may take ListSizeLimit of the archive's entries; one that
// inflates to more fails the start-up as it passes that, with no list written.
TEST_P(ArchivePartsThread, AFileListLargerThanTheArchiveCanListFailsLeavingNoList) {
  const fs::path plain = scratch_ / "list.txt";
  const fs::path packed = scratch_ / "list.lzma";
  // Two entries: the packed list and one file.
  WriteText(plain, std::string(AppFramework::FileListUnpack::ListSizeLimit(2) + 1, '\n'));
  AppFramework::Util::CompressFileLZMA(plain.string(), packed.string());
  Install(WithArchive(1, ZipOf({{"files.txt.zip.bytes", ReadText(packed)}, {"data/a.txt", "a"}})));
  LoadBoot();
  RunBoot();
  EXPECT_TRUE(engine::Application::Failed());
  EXPECT_NE(engine::Application::FailureMessage().find("the file list of the archive inflates to more than"),
            std::string::npos)
      << engine::Application::FailureMessage();
  EXPECT_FALSE(fs::exists(DataPath() / "files.txt"));
  EXPECT_EQ(LeftoverTempFiles(), std::vector<std::string>{});
  EXPECT_EQ(StoredVersion(), std::nullopt);
}

TEST_P(ArchivePartsThread, AMissingOrDamagedPartFailsAndStoresNoVersion) {
  PackageInput pkg = MakeInput(1, 60);
  pkg.archive_parts = 3;
  struct Case {
    const char* name;
    std::function<void(PackageInput&, const PackageContents&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"missing part", [](PackageInput& p, const PackageContents&) { p.drop_entries.insert("assets/game.zip.002"); },
       "the archive part 'game.zip.002' is not in the package"},
      {"damaged part",
       [](PackageInput& p, const PackageContents& built) {
         for (const auto& entry : built.entries) {
           if (entry.name != "assets/game.zip.001") continue;
           Bytes bytes = entry.bytes;
           for (size_t i = 200; i < bytes.size(); i += 7) bytes[i] ^= 0x5a;  // past the first local header
           p.raw_entries.push_back({entry.name, bytes, false});
         }
       },
       "cannot extract the archive parts"},
      {"parts in the wrong order",
       [](PackageInput& p, const PackageContents& built) {
         // The first part's bytes under the second's name and the other way round.
         for (const auto& entry : built.entries) {
           if (entry.name == "assets/game.zip.001") p.raw_entries.push_back({"assets/game.zip.002", entry.bytes, false});
           if (entry.name == "assets/game.zip.002") p.raw_entries.push_back({"assets/game.zip.001", entry.bytes, false});
         }
       },
       "the joined archive parts are not a zip archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageInput broken = pkg;
    c.damage(broken, AppFramework::tools::BuildPackageContents(pkg));
    Install(broken);
    Restart();
    LoadBoot();
    RunBoot();
    WaitForExtractionThreads();
    EXPECT_TRUE(engine::Application::Failed());
    EXPECT_NE(engine::Application::FailureMessage().find(c.message), std::string::npos)
        << engine::Application::FailureMessage();
    EXPECT_EQ(StoredVersion(), std::nullopt);
  }
  // The sound package with the same version unpacks on the next start.
  Install(pkg);
  Restart();
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles().size(), 61u);
  EXPECT_EQ(StoredVersion(), 1);
}

TEST_P(ArchivePartsThread, UnsafeOrCollidingEntriesRefuseTheArchiveBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> entries;  // after a sound first entry
    const char* named;
  };
  const Case cases[] = {
      {{"../escaped.txt"}, "../escaped.txt"},
      {{"/absolute.txt"}, "/absolute.txt"},
      {{"a/../../escaped.txt"}, "a/../../escaped.txt"},
      {{"back\\slash.txt"}, "back\\slash.txt"},
      {{"link.txt@link"}, "link.txt"},
      {{"needunzipfile.txt"}, "needunzipfile.txt"},
      {{"files.txt"}, "files.txt"},
      // One name twice, in either order of the two: which one the data folder would keep
      // cannot be told.
      {{"data/twice.txt", "data/twice.txt@again"}, "data/twice.txt"},
      {{"data/cf", "data/cf/inner"}, "data/cf"},
      {{"data/cf/inner", "data/cf"}, "data/cf"},
      {{"data/cf", "data/cf/"}, "data/cf"},
      {{"files.txt/inner"}, "files.txt"},
  };
  int version = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.back());
    std::vector<std::pair<std::string, std::string>> entries = {{"aaa_first.txt", "first"}};
    for (const std::string& entry : c.entries) entries.emplace_back(entry, "../../outside");
    Install(WithArchive(version++, ZipOf(entries)));
    Restart();
    LoadBoot();
    RunBoot();
    WaitForExtractionThreads();
    EXPECT_TRUE(engine::Application::Failed());
    EXPECT_NE(engine::Application::FailureMessage().find(c.named), std::string::npos)
        << engine::Application::FailureMessage();
    EXPECT_TRUE(GameFiles().empty()) << "nothing extracted, not even the sound first entry";
    EXPECT_FALSE(fs::exists(DataPath().parent_path().parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(root_ / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/absolute.txt"));
    EXPECT_EQ(StoredVersion(), std::nullopt);
  }
}

// An entry whose data does not match its declared size: the one of the kind is
// declared as 10 bytes and inflates to 8 MiB. The archive is refused naming the entry, and
// nothing of that entry stays.
TEST_P(ArchivePartsThread, AnEntryLongerOrShorterThanItsDeclaredSizeRefusesTheArchive) {
  struct Case {
    uint32_t declared;
    const char* why;
  };
  int version = 1;
  for (const Case& c : {Case{10, "longer than its declared size of 10 bytes"},
                        Case{(8u << 20) + 5, "shorter than its declared size"}}) {
    SCOPED_TRACE(c.why);
    Bytes zip = ZipOf({{"aaa_first.txt", "first"}, {"big.bin", std::string(8u << 20, '\0')}});
    // The size field (24) of the entry's central directory record (46 bytes, then its name).
    const std::string name = "big.bin";
    for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
      if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2 &&
          std::equal(name.begin(), name.end(), zip.begin() + long(at + 46))) {
        for (int i = 0; i < 4; ++i) zip[at + 24 + size_t(i)] = uint8_t(c.declared >> (8 * i));
      }
    }
    Install(WithArchive(version++, zip));
    Restart();
    LoadBoot();
    RunBoot();
    WaitForExtractionThreads();
    EXPECT_TRUE(engine::Application::Failed());
    EXPECT_NE(engine::Application::FailureMessage().find("'big.bin': its data is " + std::string(c.why)),
              std::string::npos)
        << engine::Application::FailureMessage();
    EXPECT_FALSE(fs::exists(DataPath() / "big.bin"));
    EXPECT_EQ(StoredVersion(), std::nullopt);
  }
}

TEST_P(ArchivePartsThread, DestroyDuringExtractionStopsTheThreadAndTheNextStartUnpacksAgain) {
  PackageInput pkg = MakeInput(1, 3000);
  pkg.archive_parts = 4;
  Install(pkg);
  Main* main = LoadBoot();
  while (main->phase() != Main::Phase::Unpacking || main->archiveUnpack().entry_count() == 0) {
    Step();
    ASSERT_TRUE(main_component()) << engine::Application::FailureMessage();
  }
  engine::Destroy(main->gameObject());
  Step();
  ASSERT_FALSE(main_component());
  WaitForExtractionThreads();
  EXPECT_EQ(StoredVersion(), std::nullopt);

  Restart();
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles().size(), 3001u);
  EXPECT_EQ(StoredVersion(), 1);
  EXPECT_TRUE(MainRan());
}

INSTANTIATE_TEST_SUITE_P(, ArchivePartsThread,
                         ::testing::Values(RuntimePlatform::AndroidPlayer, RuntimePlatform::OSXEditor), PlatformName);

}  // namespace
}  // namespace boot_test
