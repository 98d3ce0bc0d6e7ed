/*
 * Checks text lookup by resource path, from entries registered in memory and from files in a
 * folder. The fixture builds a temporary Resources folder, and a test makes it visible with
 * SetFolder after writing its files. A lookup yields the content or nullopt, so an empty text
 * stays distinct from a missing one. Paths that would lead out of the folder must find nothing.
 */
#include "platform/engine/base/text_resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using engine::TextResources;

namespace {

class TextResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. The remove_all below clears
    // what an earlier process with the same id may have left.
    base_ = fs::temp_directory_path() / ("gh-textres-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    folder_ = base_ / "Resources";
    fs::create_directories(folder_ / "lua");
    fs::create_directories(folder_ / "pb");
  }
  void TearDown() override {
    // Registered entries outlive the fixture object, and the first test starts by expecting
    // lua/Main.lua to be missing.
    TextResources::Clear();
    fs::remove_all(base_);
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  fs::path base_, folder_;
};

TEST_F(TextResourcesTest, RegisteredEntriesTellMissingFromEmpty) {
  EXPECT_EQ(TextResources::Load("lua/Main.lua"), std::nullopt);
  TextResources::Register("lua/Main.lua", "print(1)");
  TextResources::Register("files.txt", "");
  EXPECT_EQ(TextResources::Load("lua/Main.lua"), "print(1)");
  EXPECT_EQ(TextResources::Load("files.txt"), "");
  EXPECT_TRUE(TextResources::Exists("files.txt"));
  EXPECT_FALSE(TextResources::Exists("lua/Main"));
  TextResources::Unregister("files.txt");
  EXPECT_FALSE(TextResources::Exists("files.txt"));
}

TEST_F(TextResourcesTest, FolderFilesAreFoundByPathWithoutTheirExtension) {
  // The length is given because the second byte is zero. Without it the string would end after one
  // byte.
  const std::string bytes("\x01\x00\xff", 3);
  Write(folder_ / "lua" / "Main.lua.bytes", "return 1");
  Write(folder_ / "pb" / "Item.bytes", bytes);
  Write(folder_ / "files.txt.bytes", "");
  Write(folder_ / "README", "plain");
  TextResources::SetFolder(folder_);
  EXPECT_EQ(TextResources::Load("lua/Main.lua"), "return 1");
  EXPECT_EQ(TextResources::Load("pb/Item"), bytes);
  EXPECT_EQ(TextResources::Load("files.txt"), "");
  EXPECT_EQ(TextResources::Load("README"), "plain");
  // Just the last extension is dropped: Main.lua.bytes answers to lua/Main.lua, not to lua/Main.
  EXPECT_EQ(TextResources::Load("lua/Main"), std::nullopt);
  EXPECT_EQ(TextResources::Load("lua/Other.lua"), std::nullopt);
  // A registered entry wins over a folder file with the same path.
  TextResources::Register("pb/Item", "registered");
  EXPECT_EQ(TextResources::Load("pb/Item"), "registered");
}

TEST_F(TextResourcesTest, NoLookupLeavesTheFolder) {
  Write(base_ / "secret.txt", "outside");
  // Through this link, link/secret would reach base_/secret.txt, while alias.txt points straight
  // at that file.
  fs::create_symlink(base_, folder_ / "link");
  fs::create_symlink(base_ / "secret.txt", folder_ / "alias.txt");
  TextResources::SetFolder(folder_);
  for (const char* path : {"../secret", "lua/../../secret", "/tmp/secret", "link/secret",
                           "alias", "lua\\..\\..\\secret", "./lua/Main", "lua//Main", "", "lua/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(TextResources::Load(path), std::nullopt);
  }
  // The explicit length carries the zero character into the lookup, where a plain literal would
  // arrive as "a".
  EXPECT_EQ(TextResources::Load(std::string_view("a\0b", 3)), std::nullopt);
}

}  // namespace
