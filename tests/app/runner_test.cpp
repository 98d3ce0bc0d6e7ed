// Runs the gamehost binary as a user would and checks its exit codes and messages.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <regex>
#include <set>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "package_builder/package_builder.h"
#include "platform/engine/base/image_codec.h"
#include "runner_support.h"

namespace {

using runner_test::BuildPackage;
using runner_test::Result;
using runner_test::RunHost;
using runner_test::Shell;

std::string Data(const char* name) { return std::string(GH_SOURCE_DIR) + "/tests/app/data/" + name; }

TEST(Runner, RunsTheAskedNumberOfFrames) {
  std::string root = ::testing::TempDir() + "/runner-frames";
  Result r = RunHost("run --scene " + Data("frames.json") + " --frames 5 --device-root " + root);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("INFO: scene started"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("INFO: frame 5"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("frame 6"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ran 5 frames"), std::string::npos) << r.output;
}

TEST(Runner, SceneQuitEndsTheRunWithItsExitCode) {
  Result r = RunHost("run --scene " + Data("quit.json") + " --device-root " +
                     ::testing::TempDir() + "/runner-quit");
  EXPECT_EQ(r.exit_code, 3) << r.output;
  EXPECT_NE(r.output.find("ran 4 frames"), std::string::npos) << r.output;

  // A code that is no exit status fails the run instead of passing for another code (256 would
  // read as 0).
  for (int code : {256, -1, 1024}) {
    const std::string scene = ::testing::TempDir() + "/runner-quit-" + std::to_string(code) + ".json";
    std::ofstream(scene) << R"({"objects": [{"name": "Quitter", "components": [{"type": "QuitAfter",
      "fields": {"frames": 2, "exitCode": )" << code << "}}]}]}";
    Result q = RunHost("run --scene " + scene + " --device-root " + ::testing::TempDir() + "/runner-quit");
    EXPECT_EQ(q.exit_code, 1) << code << "\n" << q.output;
    EXPECT_NE(q.output.find("WARNING: the game quit with code " + std::to_string(code) +
                            ", which is no exit status (0 to 255): exit status 1"),
              std::string::npos)
        << q.output;
  }
}

TEST(Runner, BadInputGivesAClearMessageAndNonZeroExit) {
  struct Case {
    std::string args;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {"run --scene /nonexistent/missing.json", 1, "scene file not found: /nonexistent/missing.json"},
      {"run --scene " + Data("bad_component.json"), 1,
       "bad_component.json: objects[0].components[0].type: unknown component type 'Nope'"},
      {"run", 2, "run needs --scene FILE"},
      {"run --scene x --frames abc", 2, "--frames needs a whole number, got 'abc'"},
      {"run --scene x --platform amiga", 2, "unknown platform 'amiga'"},
      {"run --scene x --seconds nan", 2, "--seconds needs a finite number, got 'nan'"},
      {"run --scene x --fps inf", 2, "--fps needs a finite number, got 'inf'"},
      {"run --scene x --fps 1e-300", 2, "--fps must be from 0.001 to 1000000, got '1e-300'"},
      {"run --scene x --fps 1e7", 2, "--fps must be from 0.001 to 1000000"},
      {"run --scene x --pbxor-key ''", 2, "--pbxor-key needs a value, got an empty one"},
      {"run --scene x --pbxor-key", 2, "--pbxor-key needs a value"},
      {"run --scene " + std::string(GH_SOURCE_DIR) + "/tests/app/data", 1, "the scene is a folder, not a scene file"},
      {"run --scene " + Data("frames.json") + " --install " + Data("quit.json"), 1,
       "cannot open package " + Data("quit.json") + ": Not a zip archive"},
      {"run --scene " + std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json --frames 5 --device-root " +
           ::testing::TempDir() + "/runner-no-package",
       1, "WARNING: no application package is installed on this device (give --install PACKAGE.apk)"},
      {"fly", 2, "unknown command 'fly'"},
      {"run --scene " + Data("frames.json") + " --input " + Data("bad_input.json"), 1,
       "bad_input.json: events[0]: \"time\" must be at least 0"},
      {"run --scene " + Data("frames.json") + " --input /nonexistent/taps.json", 1, "cannot be read"},
      // Nothing is passed over: a stray word, an option given twice, a folder that is not there.
      {"--help extra", 2, "unexpected argument 'extra' after --help"},
      {"--version 2", 2, "unexpected argument '2' after --version"},
      {"run --scene x --help --frames 5", 2, "unexpected argument '--frames' after --help"},
      {"run --scene x --help", 0, "usage: gamehost run --scene FILE"},
      {"run --scene " + Data("frames.json") + " extra", 2, "unexpected argument 'extra'"},
      {"run --scene " + Data("frames.json") + " --frames 5 --frames 6", 2, "--frames is given twice"},
      {"run --scene " + Data("frames.json") + " --realtime --frames 5 --realtime", 2, "--realtime is given twice"},
      {"run --scene a.json --scene " + Data("frames.json"), 2, "--scene is given twice"},
      {"run --scene " + Data("frames.json") + " --resources /nonexistent", 2, "--resources: no such folder: /nonexistent"},
      {"run --scene " + Data("frames.json") + " --resources " + Data("frames.json"), 2,
       "--resources: not a folder: " + Data("frames.json")},
      // Numbers read whole, and only as what they count.
      {"run --scene x --frames 5x", 2, "--frames needs a whole number, got '5x'"},
      {"run --scene x --frames 1.5", 2, "--frames needs a whole number, got '1.5'"},
      {"run --scene x --frames -3", 2, "--frames must be above 0, got '-3'"},
      {"run --scene x --frames 99999999999999999999", 2, "--frames is out of range, got '99999999999999999999'"},
      // the largest count is a count (it was rounded to 2^63 and ran no frame): the scene's quit ends the run
      {"run --scene " + Data("quit.json") + " --frames 9223372036854775807 --device-root " + ::testing::TempDir() +
           "/runner-quit",
       3, "ran 4 frames"},
      {"run --scene x --seconds 1e400", 2, "--seconds is out of range, got '1e400'"},
      {"run --scene x --seconds 2s", 2, "--seconds needs a number, got '2s'"},
      // A value left out is not taken for an empty one or for the next option.
      {"run --scene x --device-root ''", 2, "--device-root needs a value, got an empty one"},
      {"run --scene x --input ''", 2, "--input needs a value, got an empty one"},
      {"run --scene x --device-root --realtime", 2, "--device-root needs a value, got the option '--realtime'"},
      {"run --scene x --frames", 2, "--frames needs a value"},
      // An input file with a key it does not have.
      {"run --scene " + Data("frames.json") + " --input " + Data("misspelt_input.json"), 1,
       "misspelt_input.json: events[1]: unknown key \"pointr\""},
      {"run --scene " + Data("frames.json") + " --frames 1 --resources " + std::string(GH_SOURCE_DIR) +
           "/tests/app/data --device-root " + ::testing::TempDir() + "/runner-resources",
       0, "ran 1 frames"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(Runner, BootsAPackageToMainAndReportsABrokenConfiguration) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string good = BuildPackage("runner-good", std::nullopt);
  const std::string root = ::testing::TempDir() + "/runner-boot";
  std::filesystem::remove_all(root);
  Result first = RunHost("run --scene " + scene + " --install " + good + " --device-root " + root + " --frames 300");
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("unpacking 100% (1 of 1 files)"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("script Main runs"), std::string::npos) << first.output;
  Result again = RunHost("run --scene " + scene + " --install " + good + " --device-root " + root + " --frames 300");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(again.output.find("unpacking"), std::string::npos) << again.output;  // skipped
  EXPECT_NE(again.output.find("script Main runs"), std::string::npos) << again.output;

  struct Case {
    const char* config;
    const char* message;
  };
  const Case cases[] = {
      {"{\"unzip_bg\": \"x.jpg\"}", "config.json: \"main_version\" is missing"},
      {"{\"main_version\": 4294967296}", "is outside the 32-bit range"},
      {"not json", "config.json: not valid JSON"},
      {"{\"main_version\": -1}", "config.json: \"main_version\" -1 is refused: -1 stands for no stored version"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string broken = BuildPackage("runner-broken-" + std::to_string(n++), std::string(c.config));
    Result r = RunHost("run --scene " + scene + " --install " + broken + " --device-root " + root + "-broken" +
                       std::to_string(n) + " --frames 300");
    EXPECT_EQ(r.exit_code, 1) << c.config << "\n" << r.output;
    EXPECT_NE(r.output.find(std::string("gamehost: ") ), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.config << "\n" << r.output;
    EXPECT_EQ(r.output.find("script Main runs"), std::string::npos) << r.output;
  }
}

// A sound package without config.json: every identity says the configuration is missing and
// where it was looked for (on Android, the installed package's entry).
TEST(Runner, APackageWithoutItsConfigurationSaysWhatIsMissingAndWhere) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  AppFramework::tools::PackageInput pkg;
  pkg.config = {{"main_version", 3}};
  pkg.files.push_back({"lua/Main.lua.bytes", AppFramework::tools::Bytes{'-', '-'}});
  pkg.drop_entries.insert("assets/config.json");
  const std::string path = ::testing::TempDir() + "/runner-no-config.apk";
  AppFramework::tools::BuildPackage(pkg, path);
  for (const char* platform : {"android", "ios"}) {
    SCOPED_TRACE(platform);
    const std::string root = ::testing::TempDir() + "/runner-no-config-" + platform;
    std::filesystem::remove_all(root);
    Result r = RunHost(std::string("run --platform ") + platform + " --scene " + scene + " --install " + path +
                       " --device-root " + root + " --frames 300");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("config.json: the packaged configuration is missing"), std::string::npos) << r.output;
    if (std::string(platform) == "android") {
      EXPECT_NE(r.output.find("base.apk has no entry \"assets/config.json\""), std::string::npos) << r.output;
    }
    EXPECT_EQ(r.output.find("Cannot connect"), std::string::npos) << r.output;
  }
}

// A package made with an XOR key of its own (gh-package --pbxor-key) runs with that key; with
// another key the start-up says the name map is not there, leaves no list behind and stores no
// version; the key is never printed.
TEST(Runner, APackageMadeWithAnXorKeyRunsWithThatKeyOnly) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string key = "reefkey";
  AppFramework::tools::PackageInput pkg;
  pkg.config = {{"main_version", 2}};
  const std::string script = "AppFramework.Util.Log('script Main runs'); engine.Application.Quit(0)";
  pkg.files.push_back({"lua/Main.lua.bytes", AppFramework::tools::Bytes(script.begin(), script.end())});
  pkg.md5_names = true;
  pkg.xor_mask = true;
  pkg.pbxor_key = key;
  const std::string path = ::testing::TempDir() + "/runner-xor-key.apk";
  AppFramework::tools::BuildPackage(pkg, path);
  // Runs with `given` ("": no --pbxor-key).
  auto run = [&](const std::string& given) {
    const std::string root = ::testing::TempDir() + "/runner-xor-key";
    std::filesystem::remove_all(root);
    Result r = RunHost("run --scene " + scene + " --install " + path + " --device-root " + root + " --frames 300" +
                       (given.empty() ? "" : " --pbxor-key " + given));
    for (const std::string& secret : {key, given}) {
      EXPECT_TRUE(secret.empty() || r.output.find(secret) == std::string::npos) << r.output;
    }
    return std::make_pair(r, root);
  };

  const auto [same, same_root] = run(key);
  EXPECT_EQ(same.exit_code, 0) << same.output;
  EXPECT_NE(same.output.find("script Main runs"), std::string::npos) << same.output;

  for (const std::string other : {"", "qmzkwg"}) {
    SCOPED_TRACE(other);
    const auto [wrong, root] = run(other);
    EXPECT_EQ(wrong.exit_code, 1) << wrong.output;
    EXPECT_NE(wrong.output.find("files.txt.zip.bytes: the packed file list is missing"), std::string::npos)
        << wrong.output;
    EXPECT_NE(wrong.output.find("nor is there the name map"), std::string::npos) << wrong.output;
    EXPECT_EQ(wrong.output.find("script Main runs"), std::string::npos) << wrong.output;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name != "files.txt" && name != "needunzipfile.txt" && name != "files.txt.zip.bytes" &&
                  name != "Main.lua.bytes" && name.find(".tmp-") == std::string::npos)
          << entry.path();
    }
  }
}

TEST(Runner, BootsAPackageThatBringsItsFilesInArchiveParts) {
  namespace tools = AppFramework::tools;
  tools::PackageInput pkg;
  pkg.config = {{"main_version", 2}};
  const std::string script = "AppFramework.Util.Log('script Main runs'); engine.Application.Quit(0)";
  pkg.files.push_back({"lua/Main.lua.bytes", tools::Bytes(script.begin(), script.end())});
  for (int i = 0; i < 20; ++i) pkg.files.push_back({"data/f" + std::to_string(i) + ".txt", tools::Bytes(1000, uint8_t(i))});
  pkg.archive_parts = 3;
  const std::string package = ::testing::TempDir() + "/runner-parts.apk";
  tools::BuildPackage(pkg, package);
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string root = ::testing::TempDir() + "/runner-parts";
  std::filesystem::remove_all(root);
  // Frames run as fast as they can, each held up to the I/O budget while the extraction runs
  // on its worker: the run reaches "Main" within its 30 seconds of game time on a loaded
  // machine too.
  Result r = RunHost("run --scene " + scene + " --install " + package + " --device-root " + root + " --seconds 30");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("unzip total files: 22"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script Main runs"), std::string::npos) << r.output;
}

// Installing replaces the packaged-content folder with a delete bounded by the device root: a
// device whose installation folder leads outside the root (a link) is refused and nothing
// outside is removed.
TEST(Runner, InstallNeverDeletesOutsideTheDeviceRoot) {
  namespace fs = std::filesystem;
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string good = BuildPackage("runner-install-bound", std::nullopt);
  const fs::path base = fs::path(::testing::TempDir()) / "runner-install-bound";
  fs::remove_all(base);
  const fs::path outside = base / "outside";
  fs::create_directories(outside / "game_Data/StreamingAssets");
  { std::ofstream(outside / "game_Data/StreamingAssets/keep.txt") << "not the host's"; }
  fs::create_directories(base / "root");
  fs::create_directory_symlink(outside, base / "root/app");
  Result r = RunHost("run --scene " + scene + " --platform linux --install " + good + " --device-root " +
                     (base / "root").string() + " --frames 5");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("unsafe path"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(outside / "game_Data/StreamingAssets/keep.txt")) << r.output;
  fs::remove_all(base);
}

TEST(Runner, TheInputFileTapsReachTheScripts) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string input = std::string(GH_SOURCE_DIR) + "/examples/sample-game/input.json";
  const std::string package = BuildPackage("runner-taps", std::nullopt, R"(
    local badge = engine.GameObject.Find('Badge')
    badge:OnPointerClick_Lua(function(data)
      AppFramework.Util.Log(string.format('tapped at %.0f, %.0f', data.position.x, data.position.y))
      engine.Application.Quit(7)
    end))");
  const std::string root = ::testing::TempDir() + "/runner-taps";
  std::filesystem::remove_all(root);
  Result r = RunHost("run --scene " + scene + " --install " + package + " --device-root " + root + " --input " + input +
                     " --seconds 20");
  EXPECT_EQ(r.exit_code, 7) << r.output;
  EXPECT_NE(r.output.find("tapped at 540, 800"), std::string::npos) << r.output;
}

// A NUL byte in a script's message does not end the line: every path that logs or prints a
// Lua string shows the whole text, the NUL as \0 (and writes no raw NUL).
TEST(Runner, AScriptMessageWithANulByteIsShownWhole) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  struct Case {
    const char* name;
    const char* script;
    int exit_code;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"runner-nul-logs", R"(
        print("print a\0b", "c\0d", setmetatable({}, {__tostring = function() return "e\0f" end}))
        engine.Debug.Log("log a\0b")
        engine.Debug.LogWarning("warning a\0b")
        engine.Debug.LogError("error a\0b")
        engine.Debug.Log(setmetatable({}, {__tostring = function() return "tostring a\0b" end}))
        AppFramework.Util.Log("util a\0b")
        local function fail() UpdateBeat:Remove(fail); error("listener a\0b") end
        UpdateBeat:Add(fail)
        AppFramework.TimerManager.Instanse:addSchedule(0.1, 1, function() error("timer a\0b") end)
        AppFramework.TimerManager.Instanse:addSchedule(0.2, 1, function() engine.Application.Quit(0) end))",
       0,
       {"print a\\0b\tc\\0d\te\\0f\n", "INFO: log a\\0b\n", "WARNING: warning a\\0b\n", "ERROR: error a\\0b\n",
        "INFO: tostring a\\0b\n", "INFO: util a\\0b\n", "EXCEPTION: UpdateBeat: Main:8: listener a\\0b\nstack traceback:",
        ": Main:10: timer a\\0b\n"}},
      // The host's own lines that quote the script's error.
      {"runner-nul-error", "error('main a\\0b')", 1,
       {"ERROR: start-up failed: the script Main failed: Main:1: main a\\0b\n",
        "gamehost: the script Main failed: Main:1: main a\\0b\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string package = BuildPackage(c.name, std::nullopt, c.script);
    const std::string root = ::testing::TempDir() + "/" + c.name;
    std::filesystem::remove_all(root);
    Result r = RunHost("run --scene " + scene + " --install " + package + " --device-root " + root + " --seconds 20");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    for (const std::string& line : c.lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find('\0'), std::string::npos) << r.output;
    std::filesystem::remove_all(root);
  }
}

TEST(Runner, HelpAndVersion) {
  Result help = RunHost("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("usage: gamehost run --scene FILE"), std::string::npos);
  EXPECT_NE(help.output.find("--pbxor-key KEY"), std::string::npos);
  Result version = RunHost("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("gamehost ", 0), 0u) << version.output;
}

}  // namespace

namespace {

namespace tools = AppFramework::tools;

// A package of the script "Main" (which quits) and `count` data files; `file_list_text`
// replaces its file list when given.
std::string BuildGamePackage(const std::string& name, int count,
                             std::optional<std::string> file_list_text = std::nullopt) {
  tools::PackageInput pkg;
  pkg.file_list_text = std::move(file_list_text);
  pkg.config = {{"main_version", 1}};
  const std::string script = "AppFramework.Util.Log('script Main runs'); engine.Application.Quit(0)";
  pkg.files.push_back({"lua/Main.lua.bytes", tools::Bytes(script.begin(), script.end())});
  for (int i = 0; i < count; ++i) pkg.files.push_back({"data/f" + std::to_string(i) + ".txt", tools::Bytes(2000, 'a')});
  const std::string path = ::testing::TempDir() + "/" + name + ".apk";
  tools::BuildPackage(pkg, path);
  return path;
}

TEST(Runner, InstallsWhereEveryIdentityReadsAndClearsAnInterruptedInstall) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string package = BuildGamePackage("runner-identities", 3);
  for (const char* platform : {"android", "ios", "editor"}) {
    SCOPED_TRACE(platform);
    const std::string root = ::testing::TempDir() + "/runner-identity-" + platform;
    std::filesystem::remove_all(root);
    Result r = RunHost(std::string("run --platform ") + platform + " --scene " + scene + " --install " + package +
                       " --device-root " + root + " --frames 300");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("script Main runs"), std::string::npos) << r.output;
  }
  // A temporary copy that a killed install left beside the installed package goes with the
  // next install.
  const std::filesystem::path root = ::testing::TempDir() + "/runner-identity-android";
  std::filesystem::path installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().filename() == "base.apk") installed = entry.path();
  ASSERT_FALSE(installed.empty());
  const std::filesystem::path leftover = installed.parent_path() / "base.apk.tmp-0123456789ab";
  { std::FILE* f = std::fopen(leftover.c_str(), "w"); std::fputs("half a package", f); std::fclose(f); }
  Result again = RunHost("run --scene " + scene + " --install " + package + " --device-root " + root.string() +
                         " --frames 300");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

// A package holding a listed file's entry twice: the install refuses it where it unpacks the
// package's files (the editor), the unpack refuses it where the package is the installed
// application (Android); either way the entry is named and nothing runs.
TEST(Runner, APackageHoldingAnEntryTwiceIsRefusedNamingIt) {
  tools::PackageInput pkg;
  pkg.config = {{"main_version", 1}};
  const std::string script = "AppFramework.Util.Log('script Main runs'); engine.Application.Quit(0)";
  pkg.files.push_back({"lua/Main.lua.bytes", tools::Bytes(script.begin(), script.end())});
  pkg.files.push_back({"data/twice.txt", tools::Bytes(10, 'a')});
  pkg.raw_entries.push_back({"assets/data/twice.txX", tools::Bytes(20, 'b')});
  const std::string path = ::testing::TempDir() + "/runner-twice.apk";
  tools::BuildPackage(pkg, path);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  tools::Bytes archive(bytes.begin(), bytes.end());
  tools::RenameEntry(archive, "assets/data/twice.txX", "assets/data/twice.txt");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(archive.data()),
                                                                  static_cast<std::streamsize>(archive.size()));
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  for (const char* platform : {"editor", "android"}) {
    SCOPED_TRACE(platform);
    const std::string root = ::testing::TempDir() + "/runner-twice-" + platform;
    std::filesystem::remove_all(root);
    Result r = RunHost(std::string("run --platform ") + platform + " --scene " + scene + " --install " + path +
                       " --device-root " + root + " --frames 300");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("more than one entry named"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("data/twice.txt'"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("script Main runs"), std::string::npos) << r.output;
  }
}

// Reads the lines of a text file.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, f)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::fclose(f);
  return lines;
}

// Runs gamehost with `args`, its standard error read as it comes; once `trigger` matches it,
// sends SIGTERM. Gives the output, the wait status and how long the exit took after
// the signal.
struct SignalledRun {
  bool signalled = false;
  int status = 0;
  std::string output;
  std::chrono::steady_clock::duration after_signal{};
};

// Starts gamehost with `args`, its standard output and error joined into a pipe: the child's
// process id and the pipe's end to read (-1 and -1 when it cannot start).
struct Spawned {
  pid_t child = -1;
  int output = -1;
};

Spawned SpawnHost(std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::vector<char*> argv{const_cast<char*>(GH_GAMEHOST)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  if (child == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    execv(GH_GAMEHOST, argv.data());
    _exit(127);
  }
  close(out[1]);
  return {child, out[0]};
}

SignalledRun RunHostAndTerminateAfter(std::vector<std::string> args, const std::regex& trigger) {
  SignalledRun run;
  const Spawned host = SpawnHost(std::move(args));
  if (host.child < 0) return run;
  char buffer[4096];
  std::chrono::steady_clock::time_point sent;
  while (true) {
    const ssize_t n = read(host.output, buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
    if (!run.signalled && std::regex_search(run.output, trigger)) {
      kill(host.child, SIGTERM);
      sent = std::chrono::steady_clock::now();
      run.signalled = true;
    }
  }
  close(host.output);
  waitpid(host.child, &run.status, 0);
  run.after_signal = std::chrono::steady_clock::now() - sent;
  return run;
}

// In --realtime a frame of a low --fps lasts long on the wall clock; SIGTERM ends the run
// without waiting for the rest of it.
TEST(Runner, SigtermEndsARealtimeRunWithoutWaitingOutItsFrame) {
  const SignalledRun run = RunHostAndTerminateAfter(
      {"run", "--scene", Data("frames.json"), "--device-root", ::testing::TempDir() + "/runner-sigterm-realtime",
       "--realtime", "--fps", "0.05", "--frames", "3"},
      std::regex("INFO: frame 1"));  // the run then sleeps out its 20-second frame
  ASSERT_TRUE(run.signalled) << run.output;
  EXPECT_LT(run.after_signal, std::chrono::seconds(5)) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGTERM) << run.output;
  EXPECT_NE(run.output.find("stopping: "), std::string::npos) << run.output;
}

// A run without --device-root works in a fresh temporary folder and removes it when the run
// ends, however it ends; a folder the user named stays.
TEST(Runner, RemovesTheTemporaryDeviceFolderItMadeAndKeepsANamedOne) {
  namespace fs = std::filesystem;
  const fs::path tmp = fs::path(::testing::TempDir()) / "runner-tmpdir";
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  auto left = [&tmp] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(tmp)) names += entry.path().filename().string() + " ";
    return names;
  };
  const std::string boot = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  struct Case {
    std::string args;
    int exit_code;
  };
  const Case cases[] = {
      {"run --scene " + Data("frames.json") + " --frames 2", 0},
      // unpacked files, folders and the installed package in it
      {"run --scene " + boot + " --install " + BuildPackage("runner-tmp-root", std::nullopt) + " --frames 300", 0},
      {"run --scene " + Data("bad_component.json"), 1},                           // a scene that cannot be built
      {"run --scene " + Data("frames.json") + " --install " + Data("quit.json"), 1},  // a start-up that throws
  };
  for (const Case& c : cases) {
    Result r = Shell("TMPDIR=" + tmp.string() + " " + GH_GAMEHOST + " " + c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(" at " + (tmp / "gamehost-device-").string()), std::string::npos) << r.output;
    EXPECT_EQ(left(), "") << c.args << "\n" << r.output;
  }

  // Ended by SIGTERM in the middle of a long frame.
  const char* had = std::getenv("TMPDIR");
  const std::optional<std::string> previous = had ? std::optional<std::string>(had) : std::nullopt;
  setenv("TMPDIR", tmp.c_str(), 1);
  const SignalledRun run = RunHostAndTerminateAfter(
      {"run", "--scene", Data("frames.json"), "--realtime", "--fps", "0.05", "--frames", "3"},
      std::regex("INFO: frame 1"));
  if (previous) setenv("TMPDIR", previous->c_str(), 1);
  else unsetenv("TMPDIR");
  ASSERT_TRUE(run.signalled) << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGTERM) << run.output;
  EXPECT_EQ(left(), "") << run.output;

  // A named folder is the user's: it stays, with what it held, whether the run ends well or not.
  const fs::path named = tmp / "named";
  fs::create_directories(named);
  { std::ofstream(named / "keep.txt") << "the user's"; }
  for (const char* scene : {"frames.json", "bad_component.json"}) {
    Result r = RunHost("run --scene " + Data(scene) + " --frames 2 --device-root " + named.string());
    EXPECT_TRUE(fs::exists(named / "keep.txt")) << r.output;
  }
  // One it creates too.
  Result r = RunHost("run --scene " + Data("frames.json") + " --frames 2 --device-root " + (tmp / "new").string());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(fs::is_directory(tmp / "new")) << r.output;
  fs::remove_all(tmp);
}

TEST(Runner, SigtermMidUnpackEndsTheFrameAndSavesExactlyWhatIsLeft) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string package = BuildGamePackage("runner-sigterm", 3000);
  const std::string root = ::testing::TempDir() + "/runner-sigterm";
  std::filesystem::remove_all(root);

  const SignalledRun run = RunHostAndTerminateAfter({"run", "--scene", scene, "--install", package, "--device-root",
                                                     root, "--realtime", "--fps", "20", "--seconds", "120"},
                                                    std::regex("unpacking +[1-8][0-9]?% "));  // copies done, more left
  const std::string& output = run.output;
  ASSERT_TRUE(run.signalled) << output;
  ASSERT_TRUE(WIFEXITED(run.status)) << output;
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGTERM) << output;
  EXPECT_NE(output.find("stopping: "), std::string::npos) << output;

  std::filesystem::path data;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().filename() == "files.txt") data = entry.path().parent_path();
  ASSERT_FALSE(data.empty()) << output;
  const std::vector<std::string> listed = Lines(data / "files.txt");
  const std::vector<std::string> pending = Lines(data / "needunzipfile.txt");
  ASSERT_EQ(listed.size(), 3001u);
  ASSERT_FALSE(pending.empty()) << "stopped before the end";
  ASSERT_LT(pending.size(), listed.size()) << "stopped after some copies";
  const std::set<std::string> left(pending.begin(), pending.end());
  for (const std::string& line : listed) {
    const std::string path = line.substr(0, line.find('|'));
    EXPECT_EQ(std::filesystem::exists(data / path), left.count(line) == 0) << path;
  }
}

// Runs gamehost with `args`, its output kept; gives the exit code and the peak resident memory
// of that one process. The peak counts the memory of this process at the fork too (the child's
// before it runs gamehost), so compare it only with runs made from this process as it is now.
struct MeasuredRun {
  int exit_code = -1;
  long peak_kib = 0;
  std::string output;
};

MeasuredRun RunHostMeasured(std::vector<std::string> args) {
  MeasuredRun run;
  const Spawned host = SpawnHost(std::move(args));
  if (host.child < 0) return run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(host.output, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(host.output);
  int status = 0;
  rusage usage{};
  wait4(host.child, &status, 0, &usage);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// A few kilobytes of package whose list inflates to 64 MiB: the unpack stops decoding at the
// size the package's files can take, names the package's list, leaves no list behind and
// stores no version, in about the memory of a sound start.
TEST(Runner, AFileListInflatingFarBeyondThePackageIsRefusedInBoundedMemory) {
  const std::string scene = std::string(GH_SOURCE_DIR) + "/examples/sample-game/boot.json";
  const std::string sound = BuildGamePackage("runner-list-sound", 3);
  // The list's text is gone once the package is built.
  const std::string hostile = BuildGamePackage("runner-list-bomb", 0, std::string(size_t{64} << 20, '\n'));
  ASSERT_LT(std::filesystem::file_size(hostile), 64u << 10);

  auto run = [&](const std::string& package, const std::string& root) {
    std::filesystem::remove_all(root);
    return RunHostMeasured({"run", "--scene", scene, "--install", package, "--device-root", root, "--frames", "300"});
  };
  const MeasuredRun good = run(sound, ::testing::TempDir() + "/runner-list-sound");
  ASSERT_EQ(good.exit_code, 0) << good.output;
  const std::string root = ::testing::TempDir() + "/runner-list-bomb";
  const MeasuredRun bomb = run(hostile, root);

  EXPECT_EQ(bomb.exit_code, 1) << bomb.output;
  EXPECT_NE(bomb.output.find("base.apk!/assets/files.txt.zip.bytes: the packed file list inflates to more than"),
            std::string::npos)
      << bomb.output;
  EXPECT_EQ(bomb.output.find("script Main runs"), std::string::npos) << bomb.output;
  EXPECT_LT(bomb.peak_kib, good.peak_kib + 32 * 1024) << "peak KiB of the sound start: " << good.peak_kib;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name != "files.txt" && name != "needunzipfile.txt" && name != "files.txt.zip.bytes" &&
                name.find(".tmp-") == std::string::npos)
        << entry.path();
  }
}

}  // namespace

// The sample game end to end, as scripts/run-sample.sh runs it: its bundles and package are
// built, the runner plays it with the taps of its input file, and the log and the screen
// capture show what the game did: the timers, the badge tap, the collect effect, the level's
// map grid read and written from Lua, the pot darkened by its button's event binding, and
// after the capture the loads of a missing and a broken scene, which leave the game running,
// and the change to the reef, where a timer, UpdateBeat, a tap and the SDKs' answers arrive.
namespace {

namespace fs = std::filesystem;

TEST(SampleGame, PlaysItsLevelWithTheTapsOfItsInputFile) {
  const fs::path source = fs::path(GH_SOURCE_DIR) / "examples/sample-game";
  const fs::path work = fs::path(::testing::TempDir()) / "sample-game";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(source / "game", work / "game", fs::copy_options::recursive);
  Result bundles = Shell(std::string(GH_BUNDLE_TOOL) + " build --input " + (source / "bundles").string() + " --output " +
                         (work / "game").string());
  ASSERT_EQ(bundles.exit_code, 0) << bundles.output;
  Result package = Shell(std::string(GH_PACKAGE_TOOL) + " build --input " + (work / "game").string() + " --output " +
                         (work / "game.apk").string() + " --md5-names --xor");
  ASSERT_EQ(package.exit_code, 0) << package.output;

  Result run = Shell(std::string(GH_GAMEHOST) + " run --scene " + (source / "boot.json").string() + " --install " +
                     (work / "game.apk").string() + " --device-root " + (work / "phone").string() + " --input " +
                     (source / "input.json").string() + " --seconds 30");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"Main: grid cell 5 under (-0.5, 0.2) holds 2",
                           "Main: painted, it holds 5; off the grid (9, 9) reads -1",
                           "Main: the badge was tapped at 540, 800", "Main: the timer ticked three times",
                           "coins landed at", "Main: screen captured to",
                           "Main: after a missing and a broken scene the boot scene is still open: true",
                           "Main: the scene Reef is loaded (the boot scene's fish is gone: true); the managers went "
                           "along: true",
                           "Main: in the reef, the timer ticked three times while UpdateBeat ran ",
                           "Main: in the reef, the shell was tapped at 540, 800",
                           "Main: in the reef, the attribution SDK's Init succeeded",
                           "Main: in the reef, the rewarded video reef played (reward: true)"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  // The scene change comes after the capture, and the reef's lines after the change.
  EXPECT_LT(run.output.find("Main: screen captured to"), run.output.find("Main: the scene Reef is loaded"));
  EXPECT_LT(run.output.find("Main: the scene Reef is loaded"), run.output.find("Main: in the reef, the shell"));
  // The managers go only with the scene at the end of the run.
  EXPECT_GT(run.output.find("~GameManager was destroyed"), run.output.find("INFO: ran ")) << run.output;
  // The two loads that cannot be done are the only errors.
  std::vector<std::string> errors;
  for (size_t at = run.output.find("ERROR:"); at != std::string::npos; at = run.output.find("ERROR:", at + 1))
    errors.push_back(run.output.substr(at, run.output.find('\n', at) - at));
  ASSERT_EQ(errors.size(), 2u) << run.output;
  EXPECT_EQ(errors[0], "ERROR: LoadSceneAsync: there is no scene 'Missing'");
  EXPECT_EQ(errors[1].rfind("ERROR: Loading the scene 'Broken' failed: ", 0), 0u) << errors[1];
  EXPECT_NE(errors[1].find("'SpriteRenderer' has no field 'glow'"), std::string::npos) << errors[1];
  EXPECT_EQ(run.output.find("EXCEPTION:"), std::string::npos) << run.output;

  // The pot (the level's fish sprite at (-2, -4), 192 screen pixels a unit from the centre of
  // 1080 x 1920) was darkened to 0.4 of the sprite's (80, 200, 255) by the tap on its button.
  fs::path capture;
  for (const auto& entry : fs::recursive_directory_iterator(work / "phone"))
    if (entry.path().filename() == "capture.png") capture = entry.path();
  ASSERT_FALSE(capture.empty()) << run.output;
  std::ifstream in(capture, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = engine::DecodePng(bytes);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 1080);
  ASSERT_EQ(image->height, 1920);
  const int x = 540 - 2 * 192, y_from_top = 1920 - 1 - (960 - 4 * 192);
  const uint8_t* pixel = &image->rgba[(static_cast<size_t>(y_from_top) * 1080 + x) * 4];
  const int expected[3] = {32, 80, 102};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 2) << "channel " << c;
}

}  // namespace
