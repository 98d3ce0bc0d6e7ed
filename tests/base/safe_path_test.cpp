// Confinement of packaged paths to their folder, and recursive deletes kept inside the root.
#include "base/safe_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/crypto_test_support.h"

namespace {

using namespace AppFramework;
using crypto_test::ScratchDir;
using crypto_test::WriteFile;
namespace fs = std::filesystem;

struct EntryCase {
  std::string entry;
  bool safe;
};

class SafePathTest : public ::testing::Test {
 protected:
  // <scratch>/data is the folder; <scratch>/outside lies beside it.
  void SetUp() override {
    fs::create_directories(data() / "sub");
    fs::create_directories(outside());
    WriteFile((outside() / "victim").string(), "keep");
  }
  fs::path data() const { return scratch_.path() / "data"; }
  fs::path outside() const { return scratch_.path() / "outside"; }

  ScratchDir scratch_;
};

TEST_F(SafePathTest, TextRulesTable) {
  const EntryCase cases[] = {
      {"a/b.txt", true},
      {"a", true},
      {"lua/ui/Main.lua.bytes", true},
      {"..a/b..", true},   // dots inside a name are just characters
      {".hidden/x", true},
      {"a b/c|d", true},   // the carrying format decides about these
      {"", false},
      {"../x", false},
      {"..", false},
      {".", false},
      {"/etc/passwd", false},
      {"a\\b", false},
      {"..\\x", false},
      {"a/../../x", false},
      {"a/..", false},
      {"a/./b", false},
      {"./a", false},
      {"a//b", false},
      {"a/", false},
      {std::string("a\0/b", 4), false},
      {std::string("a\0", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("entry \"" + c.entry + "\" (" + std::to_string(c.entry.size()) + " bytes)");
    std::string reason;
    EXPECT_EQ(IsSafeRelativePath(c.entry, &reason), c.safe) << reason;
    EXPECT_EQ(reason.empty(), c.safe);
    if (c.safe) {
      EXPECT_EQ(ConfinedPath(data(), c.entry), data() / c.entry);
    } else {
      try {
        ConfinedPath(data(), c.entry);
        ADD_FAILURE() << "not refused";
      } catch (const UnsafePathError& e) {
        EXPECT_EQ(e.entry(), c.entry);
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(SafePathTest, ErrorNamesTheEntryPrintably) {
  try {
    ConfinedPath(data(), std::string("lua/\0x/../../etc", 16));
    FAIL() << "not refused";
  } catch (const UnsafePathError& e) {
    EXPECT_STREQ(e.what(), "unsafe path \"lua/\\x00x/../../etc\": it holds a NUL byte");
  }
  try {
    ConfinedPath(data(), "../../x");
    FAIL() << "not refused";
  } catch (const std::runtime_error& e) {  // catchable as the standard error too
    EXPECT_STREQ(e.what(), "unsafe path \"../../x\": it holds a \"..\" segment");
  }
}

TEST_F(SafePathTest, SymbolicLinksBelowTheFolderAreRefused) {
  fs::create_directory_symlink(outside(), data() / "out");
  fs::create_directory_symlink(data() / "sub", data() / "sub" / "loop");  // points inside
  fs::create_symlink(outside() / "victim", data() / "sub" / "file");
  fs::create_symlink(outside() / "missing", data() / "dangling");

  for (const char* entry : {"out/victim", "out", "out/new/file", "sub/loop/x", "sub/file", "dangling"}) {
    SCOPED_TRACE(entry);
    EXPECT_THROW(ConfinedPath(data(), entry), UnsafePathError);
  }
  // Components that do not exist yet, and regular ones, pass.
  EXPECT_EQ(ConfinedPath(data(), "sub/new/deeper/file"), data() / "sub/new/deeper/file");
  EXPECT_EQ(ConfinedPath(data(), "sub"), data() / "sub");
  // Folders a caller checked are not looked at again, but only whole leading segments count,
  // and the final component is always looked at.
  EXPECT_THROW(ConfinedPath(data(), "out/victim", nullptr, "o"), UnsafePathError);
  EXPECT_THROW(ConfinedPath(data(), "out/victim", nullptr, "out/victim"), UnsafePathError);
  EXPECT_THROW(ConfinedPath(data(), "sub/file", nullptr, "sub"), UnsafePathError);
  EXPECT_EQ(ConfinedPath(data(), "out/victim", nullptr, "out"), data() / "out/victim");
}

// The answer to "is it a regular file" comes from the same look at the final component.
TEST_F(SafePathTest, TellsWhetherTheResultIsARegularFile) {
  WriteFile((data() / "sub" / "file").string(), "x");
  const struct {
    const char* entry;
    bool regular;
  } cases[] = {{"sub/file", true}, {"sub", false}, {"sub/missing", false}, {"missing/file", false},
               {"sub/file/below", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    bool regular = !c.regular;
    EXPECT_EQ(ConfinedPath(data(), c.entry, &regular), data() / c.entry);
    EXPECT_EQ(regular, c.regular);
  }
  fs::create_symlink(outside() / "victim", data() / "link");
  bool regular = true;
  EXPECT_THROW(ConfinedPath(data(), "link", &regular), UnsafePathError);
  EXPECT_FALSE(regular);
}

TEST_F(SafePathTest, TheFolderItselfMayBeReachedThroughALink) {
  const fs::path linked = scratch_.path() / "linked-data";
  fs::create_directory_symlink(data(), linked);
  EXPECT_EQ(ConfinedPath(linked, "sub/x"), linked / "sub/x");
  // A trailing "/" on the folder, as the host's folder paths have, changes nothing.
  EXPECT_EQ(ConfinedPath(data().string() + "/", "a/b"), data() / "a/b");
}

TEST_F(SafePathTest, RemoveAllWithinRemovesATreeInsideTheRoot) {
  WriteFile((data() / "sub" / "f").string(), "x");
  fs::create_directory_symlink(outside(), data() / "sub" / "out");  // removed, not followed
  EXPECT_EQ(RemoveAllWithin(scratch_.path(), data()), 4u);          // data, sub, f, out
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_TRUE(fs::exists(outside() / "victim"));
  EXPECT_EQ(RemoveAllWithin(scratch_.path(), data()), 0u);          // gone already
  EXPECT_EQ(RemoveAllWithin(scratch_.path().string() + "/", data().string() + "/"), 0u);
}

TEST_F(SafePathTest, RemoveAllWithinRefusesTargetsOutsideTheRoot) {
  const fs::path root = data();  // the device root of this test
  fs::create_directory_symlink(outside(), root / "out");
  const fs::path refused[] = {
      root,                          // the root itself
      root / ".",                    // the root again
      root / "sub" / ".." / "..",    // its parent
      outside(),                     // a sibling
      root / ".." / "outside",       // the sibling through ".."
      root / "out" / "victim",       // the sibling through a link inside the root
      "/",
  };
  for (const auto& target : refused) {
    SCOPED_TRACE(target.string());
    try {
      RemoveAllWithin(root, target);
      ADD_FAILURE() << "not refused";
    } catch (const UnsafePathError& e) {
      EXPECT_EQ(e.entry(), target.string());
    }
  }
  EXPECT_TRUE(fs::exists(outside() / "victim"));
  EXPECT_TRUE(fs::exists(root / "sub"));

  // A link inside the root is judged where it lies: only the link goes.
  EXPECT_EQ(RemoveAllWithin(root, root / "out"), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "out")));
  EXPECT_TRUE(fs::exists(outside() / "victim"));
}

}  // namespace
