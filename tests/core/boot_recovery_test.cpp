// The first-run unpack against names that addresses read specially, interrupted updates and
// rollbacks, a version that cannot be stored, names the unpack keeps for itself, and packages
// refused once and mended.
#include <gtest/gtest.h>

#include "boot_support.h"
#include "platform/engine/base/application.h"
#include "platform/engine/files/settings.h"

namespace boot_test {
namespace {

using engine::LogLevel;
using engine::RuntimePlatform;

class BootRecovery : public BootOnPlatform {
 protected:
  // The game files a package lands in the data folder, without md5 names.
  static std::map<std::string, std::string> FilesOf(const PackageInput& pkg) {
    std::map<std::string, std::string> files;
    for (const GameFile& file : pkg.files) files[file.path] = Text(file.bytes);
    return files;
  }
};

TEST_P(BootRecovery, NamesThatAnAddressReadsSpeciallyGetTheirOwnBytes) {
  PackageInput pkg = MakeInput(1, 0);
  for (const char* name : {"x%20y.txt", "x y.txt", "p%2Fq.txt", "p/q.txt", "a%23b.txt", "a#b.txt", "c?d.txt",
                           "%2e%2e/secret.txt", "e!f.txt", "g%.txt", "h%zz.txt", "caf\xc3\xa9.txt"}) {
    pkg.files.push_back({name, ToBytes(std::string("bytes of ") + name)});
  }
  Install(pkg);
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles(), FilesOf(pkg));
  EXPECT_FALSE(log_.Contains(LogLevel::Warning, "missing")) << "every listed file was found";
}

TEST_P(BootRecovery, AnInterruptedUpdateIsRedoneWhateverPackageIsInstalledNext) {
  PackageInput v1 = MakeInput(1, 80);
  PackageInput v2 = MakeInput(2, 120);
  for (GameFile& file : v2.files)
    if (file.path != "lua/Main.lua.bytes") file.bytes = ToBytes("v2 " + Text(file.bytes));
  Install(v1);
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  ASSERT_EQ(StoredVersion(), 1);

  // Version 2 stops part-way through its copies (the process ends).
  Install(v2);
  Restart();
  AppFramework::Main* main = LoadBoot();
  while (main->pendingFiles().empty() || main->pendingFiles().size() == v2.files.size()) {
    Step();
    ASSERT_TRUE(main_component()) << engine::Application::FailureMessage();
  }
  EXPECT_EQ(StoredVersion(), std::nullopt) << "a half-changed data folder claims no version";
  Restart();
  EXPECT_EQ(StoredVersion(), std::nullopt) << "withdrawn durably";

  // Version 1 again: its unpack is redone in full.
  Install(v1);
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles(), FilesOf(v1));
  EXPECT_EQ(StoredVersion(), 1);
  EXPECT_TRUE(MainRan());
}

TEST_P(BootRecovery, AVersionThatCannotBeStoredFailsTheStartUpNamingTheFile) {
  Install(MakeInput(1, 5));
  LoadBoot();
  // The settings file cannot be replaced: a folder with content stands in its place.
  const fs::path settings_file = device().settings().folder() / engine::Settings::kFileName;
  fs::remove(settings_file);
  fs::create_directories(settings_file / "in-the-way");
  RunBoot();
  ASSERT_TRUE(engine::Application::Failed());
  EXPECT_NE(engine::Application::FailureMessage().find("cannot store the packaged version"), std::string::npos)
      << engine::Application::FailureMessage();
  EXPECT_NE(engine::Application::FailureMessage().find(engine::Settings::kFileName), std::string::npos)
      << engine::Application::FailureMessage();
  EXPECT_FALSE(MainRan());
}

TEST_P(BootRecovery, AListedFileNamedLikeTheUnpacksOwnIsRefusedBeforeAnyCopy) {
  const std::string map_name = AppFramework::tools::NameMapFileName(AppFramework::AppConst::PbxorKey);
  // (A listed "files.txt.zip.bytes" cannot be packaged at all: its md5 name is the packed
  // list's, and without md5 names it is the packed list.)
  for (const std::string& reserved : {std::string("needunzipfile.txt"), std::string("files.txt"), map_name,
                                      std::string("data/save.json.tmp-0123456789ab")}) {
    SCOPED_TRACE(reserved);
    PackageInput pkg = MakeInput(1, 5);
    pkg.check_paths = false;
    if (reserved == map_name) {
      // Without md5 names such a file would be read as the name map itself; with them and
      // "OriginUnzip" false it keeps its own name in the data folder.
      pkg.md5_names = true;
      pkg.config["OriginUnzip"] = false;
    }
    pkg.files.push_back({reserved, ToBytes("a game file")});
    Install(pkg);
    Restart();
    LoadBoot();
    RunBoot();
    EXPECT_TRUE(engine::Application::Failed());
    EXPECT_NE(engine::Application::FailureMessage().find("'" + reserved + "'"), std::string::npos)
        << engine::Application::FailureMessage();
    EXPECT_TRUE(GameFiles().empty()) << "nothing copied";
    EXPECT_EQ(StoredVersion(), std::nullopt);
  }
  // The same names below a folder are ordinary game files.
  PackageInput pkg = MakeInput(1, 2);
  pkg.files.push_back({"data/needunzipfile.txt", ToBytes("a game file")});
  pkg.files.push_back({"data/files.txt", ToBytes("another")});
  Install(pkg);
  Restart();
  LoadBoot();
  RunBoot();
  ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
  EXPECT_EQ(GameFiles(), FilesOf(pkg));
}

TEST_P(BootRecovery, APackageRefusedOnceStartsOnceMendedWithTheSameVersion) {
  const PackageInput good = MakeInput(7, 10);
  struct Case {
    const char* name;
    std::function<void(PackageInput&)> spoil;
  };
  const Case cases[] = {
      {"broken file list", [](PackageInput& p) { p.file_list_text = "lua/Main.lua.bytes has no bar\n"; }},
      {"hostile entry",
       [](PackageInput& p) {
         p.check_paths = false;
         p.files.push_back({"../outside.txt", ToBytes("x")});
       }},
      // Its copies would fail part-way: one listed file is a folder of another.
      {"a file that is also a folder",
       [](PackageInput& p) {
         p.check_paths = false;
         p.files.push_back({"data/cf", ToBytes("a file")});
         p.files.push_back({"data/cf/inner", ToBytes("a file in it")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageInput broken = good;
    c.spoil(broken);
    Install(broken);
    Restart();
    LoadBoot();
    RunBoot();
    ASSERT_TRUE(engine::Application::Failed());
    // A second start of the same broken package fails the same way.
    Restart();
    LoadBoot();
    RunBoot();
    ASSERT_TRUE(engine::Application::Failed());

    Install(good);
    Restart();
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    EXPECT_EQ(GameFiles(), FilesOf(good));
    EXPECT_EQ(ReadText(DataPath() / "files.txt"), AppFramework::tools::BuildPackageContents(good).file_list);
    EXPECT_EQ(StoredVersion(), 7);
    // The next case starts from a device that claims nothing.
    fs::remove_all(DataPath());
    device().settings().DeleteKey("main_version");
    device().settings().Save();
  }
}

// An unpack stopped part-way (the boot object destroyed, which saves what is left, or the
// process ended) is resumed only by the same package: another package of the same version
// unpacks afresh, and the data folder holds exactly its files.
TEST_P(BootRecovery, AnInterruptedUnpackIsResumedOnlyByTheSamePackage) {
  PackageInput first = MakeInput(5, 120);
  first.files.push_back({"data/only-in-the-first.txt", ToBytes("first")});
  PackageInput other = MakeInput(5, 120);
  for (GameFile& file : other.files)
    if (file.path != "lua/Main.lua.bytes") file.bytes = ToBytes("other " + Text(file.bytes));
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed part-way" : "destroyed part-way");
    const PackageContents contents = Install(first);
    Restart();
    AppFramework::Main* main = LoadBoot();
    while (main->pendingFiles().empty() || main->pendingFiles().size() == first.files.size()) {
      Step();
      ASSERT_TRUE(main_component()) << engine::Application::FailureMessage();
    }
    engine::DestroyImmediate(main->gameObject());
    // A kill skips the destroy step: the pending list still names every file.
    if (killed) WriteText(DataPath() / "needunzipfile.txt", contents.file_list);
    ASSERT_TRUE(fs::exists(DataPath() / "needunzipfile.txt"));

    Install(other);
    Restart();
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    EXPECT_EQ(GameFiles(), FilesOf(other));
    EXPECT_EQ(ReadText(DataPath() / "files.txt"), AppFramework::tools::BuildPackageContents(other).file_list);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "unpacking afresh"));
    EXPECT_EQ(StoredVersion(), 5);
    EXPECT_TRUE(MainRan());
    fs::remove_all(DataPath());
    device().settings().DeleteKey("main_version");
    device().settings().Save();
  }
}

// The lists an interrupted unpack kept are written without a sync of their own: one that a
// power cut emptied (or one gone) makes the next start unpack afresh instead of resuming.
TEST_P(BootRecovery, AKeptListThatLostItsContentUnpacksAfresh) {
  const PackageInput pkg = MakeInput(3, 6);
  for (const std::string kept : {"config", "files.txt", "files.txt.zip.bytes"}) {
    SCOPED_TRACE(kept);
    const PackageContents contents = Install(pkg);
    Restart();
    // An interrupted unpack that copied nothing, and a file of another package in the way.
    LeaveInterruptedUnpack(contents, contents.file_list);
    WriteText(DataPath() / "data/f000.txt", "not this package's");
    WriteText(kept == "config" ? ConfigPath() / "config.json" : DataPath() / kept, "");
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "unpacking afresh"));
    EXPECT_EQ(GameFiles(), FilesOf(pkg));
    EXPECT_EQ(ReadText(DataPath() / "files.txt"), contents.file_list);
    fs::remove_all(DataPath());
    device().settings().DeleteKey("main_version");
    device().settings().Save();
  }
}

INSTANTIATE_TEST_SUITE_P(, BootRecovery,
                         ::testing::Values(RuntimePlatform::AndroidPlayer, RuntimePlatform::OSXEditor), PlatformName);

}  // namespace
}  // namespace boot_test

namespace boot_test {
namespace {

// The installed package holds a listed file's entry twice (zip writers refuse to write such an
// archive; readers find one or the other): refused before anything is copied, naming it.
TEST_F(BootTest, APackageHoldingAListedFileTwiceIsRefusedBeforeAnyCopy) {
  PackageInput pkg = MakeInput(1, 5);
  pkg.raw_entries.push_back({"assets/data/f003.txX", ToBytes("the other f003"), true});
  Install(pkg);
  Bytes apk = ToBytes(ReadText(device().dataPath()));
  AppFramework::tools::RenameEntry(apk, "assets/data/f003.txX", "assets/data/f003.txt");
  WriteText(device().dataPath(), Text(apk));
  LoadBoot();
  RunBoot();
  ASSERT_TRUE(engine::Application::Failed());
  EXPECT_NE(engine::Application::FailureMessage().find("data/f003.txt"), std::string::npos)
      << engine::Application::FailureMessage();
  EXPECT_TRUE(GameFiles().empty()) << "nothing copied";
  EXPECT_FALSE(fs::exists(DataPath() / "needunzipfile.txt")) << "the next start reads the package afresh";
  EXPECT_EQ(StoredVersion(), std::nullopt);
}

}  // namespace
}  // namespace boot_test
