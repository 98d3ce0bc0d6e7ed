/*
 * Exercises a store of typed values kept in one JSON file. Opening a Settings reads the file, the
 * setters and DeleteKey change values in memory, Save writes a temporary file and renames it over
 * the old one, and the destructor saves changes still pending. To see what reached the disk, the
 * tests close one Settings and open another on the same folder, so the inner scopes matter.
 */
#include "platform/engine/files/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/engine/base/log.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // SetUp creates neither this folder nor its parent, so the first save has to make both.
    // Cleaning up works on the parent, which belongs to this test alone.
    folder_ = fs::temp_directory_path() /
              ("gh-settings-" + std::to_string(::getpid()) + "-" + info->name()) / "prefs";
    fs::remove_all(folder_.parent_path());
  }
  void TearDown() override { fs::remove_all(folder_.parent_path()); }

  fs::path file() const { return folder_ / Settings::kFileName; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(SettingsTest, ValuesSurviveARestart) {
  // The explicit length keeps the bytes after the embedded zero, where a plain C string would end.
  const std::string not_utf8("\xff\x00\xc3(", 4);
  {
    Settings s(folder_);  // the folder does not exist yet: the save creates it
    EXPECT_FALSE(s.HasKey("main_version"));
    EXPECT_EQ(s.GetInt("main_version", -1), -1);
    s.SetInt("main_version", 7);
    s.SetInt("min", INT32_MIN);
    s.SetFloat("volume", 0.1f);
    // JSON has no number for NaN or infinity, so these two check that the file format can still
    // carry them.
    s.SetFloat("nan", NAN);
    s.SetFloat("inf", -INFINITY);
    s.SetString("name", "玩家\n\"one\"");
    s.SetString("bytes", not_utf8);
    s.SetString("empty", "");
    s.SetString("gone", "x");
    s.Save();
    // Deleting a key after Save is a pending change too, and the destructor has to write it.
    s.DeleteKey("gone");
    s.SetInt("after_save", 1);  // not saved explicitly: the destructor saves the change
  }
  Settings s(folder_);
  EXPECT_EQ(s.GetInt("main_version", -1), 7);
  EXPECT_EQ(s.GetInt("min"), INT32_MIN);
  EXPECT_EQ(s.GetFloat("volume"), 0.1f);
  EXPECT_TRUE(std::isnan(s.GetFloat("nan")));
  EXPECT_EQ(s.GetFloat("inf"), -INFINITY);
  EXPECT_EQ(s.GetString("name"), "玩家\n\"one\"");
  EXPECT_EQ(s.GetString("bytes"), not_utf8);
  // An empty string is a stored value: the key exists and the caller's default is not used.
  EXPECT_TRUE(s.HasKey("empty"));
  EXPECT_EQ(s.GetString("empty", "default"), "");
  EXPECT_FALSE(s.HasKey("gone"));
  EXPECT_EQ(s.GetInt("after_save"), 1);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{Settings::kFileName});  // no temp left behind
}

TEST_F(SettingsTest, AKeyHoldsOneKindAndOtherKindsGetTheDefault) {
  Settings s(folder_);
  s.SetInt("k", 3);
  EXPECT_EQ(s.GetFloat("k", 9.5f), 9.5f);
  EXPECT_EQ(s.GetString("k", "d"), "d");
  // Setting another kind replaces the integer under the same key. The text "3" is not converted
  // back to a number.
  s.SetString("k", "3");
  EXPECT_EQ(s.GetInt("k", -1), -1);
  EXPECT_EQ(s.GetString("k"), "3");
  // Keys must be valid UTF-8, while string values may hold any bytes.
  EXPECT_THROW(s.SetInt(std::string("\xff", 1), 1), std::invalid_argument);
}

TEST_F(SettingsTest, ASaveThatFailsBeforeTheRenameLeavesTheOldSettings) {
  {
    Settings s(folder_);
    s.SetInt("main_version", 1);
    s.Save();
  }
  const std::string saved = Read(file());
  {
    LogCapture capture;
    // Both the capture and this path are declared before `s`, so they outlive it: the destructor's
    // second attempt runs the hook again and logs its failure.
    fs::path seen_temp;
    Settings s(folder_);
    s.SetInt("main_version", 2);
    s.SetString("extra", "x");
    s.set_before_rename_hook([&](const fs::path& temp) {
      seen_temp = temp;
      EXPECT_EQ(temp.parent_path(), folder_);  // same folder, so the rename is atomic
      EXPECT_TRUE(fs::exists(temp));
      throw std::runtime_error("killed");
    });
    try {
      s.Save();
      FAIL() << "Save reported success";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
    }
    // A failed save removes its own temporary file.
    EXPECT_FALSE(fs::exists(seen_temp));
    EXPECT_EQ(Read(file()), saved);
    // Still dirty: the destructor tries again, fails the same way and logs it.
  }
  Settings s(folder_);
  EXPECT_EQ(s.GetInt("main_version"), 1);
  EXPECT_FALSE(s.HasKey("extra"));
}

TEST_F(SettingsTest, ALeftoverTemporaryFileIsIgnoredAndRemoved) {
  {
    Settings s(folder_);
    s.SetInt("main_version", 5);
    s.Save();
  }
  // What a kill in the middle of a save leaves: a half-written temporary file.
  Write(folder_ / (std::string(Settings::kFileName) + ".tmp.Ab12Cd"), "{\"format\":1,\"values\":{\"main_ver");
  Settings s(folder_);
  EXPECT_EQ(s.GetInt("main_version"), 5);
  // `s` has saved nothing, so opening it is what removed the leftover.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{Settings::kFileName});
}

TEST_F(SettingsTest, ACorruptFileIsReportedKeptAndReplacedOnlyByTheNextSave) {
  fs::create_directories(folder_);
  // Besides text that is not JSON, the list has an integer given as a string, 4294967296, which is
  // 2^32 and does not fit a 32-bit int, and an array where an object belongs.
  const std::vector<std::string> corrupt = {
      "not json", "{\"format\":1,\"values\":{\"a\":{\"int\":\"7\"}}}",
      "{\"format\":1,\"values\":{\"a\":{\"int\":4294967296}}}", "[1,2]", ""};
  for (const auto& bad : corrupt) {
    SCOPED_TRACE(bad);
    Write(file(), bad);
    {
      LogCapture capture;
      Settings s(folder_);
      EXPECT_FALSE(s.HasKey("a"));
      EXPECT_TRUE(capture.Contains(LogLevel::Error, file().string()));
      // The suffix is appended to the file name itself, so the copy lies beside the settings file.
      EXPECT_EQ(Read(fs::path(file()) += ".corrupt"), bad);
    }
    // With no change made, the destructor writes nothing and the damaged file stays as it was.
    EXPECT_EQ(Read(file()), bad);  // nothing changed, nothing written
  }
  {
    Settings s(folder_);
    s.SetInt("a", 1);
    s.Save();
  }
  EXPECT_EQ(Settings(folder_).GetInt("a"), 1);
  // The good save replaces the settings file and leaves the copy from the last damaged round
  // alone.
  EXPECT_EQ(Read(fs::path(file()) += ".corrupt"), corrupt.back());
}

}  // namespace
