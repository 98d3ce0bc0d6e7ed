/*
 * Checks the road from a script name to its text: search patterns are tried in order, a name map
 * may replace the name, and text resources registered under "lua/" are the last resort. The
 * constants, the resources and the current locator are process-wide, so the fixture resets the
 * first two around each test. A LuaState made after a loader works on that loader: paths added to
 * the state show up in the loader, and disposing the state empties it.
 */
#include "core/lua_file_locator.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "base/app_const.h"
#include "base/safe_path.h"
#include "core/lua_host_support.h"
#include "platform/engine/base/text_resources.h"
#include "platform/lua/luart.h"

using AppFramework::AppConst;
using AppFramework::LuaFileLocator;
using AppFramework::LuaLoader;
using lua_host_test::WriteFile;

namespace {

namespace fs = std::filesystem;

class LuaFileLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConst::ResetToDefaults();
    engine::TextResources::Clear();
    root_ = lua_host_test::FreshRoot();
    // The trailing slash lets a test build a pattern by appending "?.lua" or "?" directly.
    a_ = root_.string() + "/a/";
    b_ = root_.string() + "/b/";
    fs::create_directories(a_);
    fs::create_directories(b_);
  }
  void TearDown() override {
    AppConst::ResetToDefaults();
    engine::TextResources::Clear();
    fs::remove_all(root_);
  }
  // Development mode would win over the map, so it is switched off first. An empty map still
  // counts as present, because only the pointer decides.
  void UseMap(AppConst::NameMap map) {
    AppConst::DebugMode = false;
    AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>(std::move(map));
  }

  fs::path root_;
  std::string a_, b_;
};

TEST_F(LuaFileLocatorTest, AddSearchPathMakesThePatternFromTheConstants) {
  struct Case {
    const char* name;
    bool debug;
    bool map;
    const char* suffix;
  } cases[] = {
      {"development mode wins over a map", true, true, "?.lua"},
      {"name map", false, true, "?"},
      {"plain unpacked files", false, false, "?.lua.bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset the map of the second case would survive into the third and select "?"
    // there.
    AppConst::ResetToDefaults();
    AppConst::DebugMode = c.debug;
    if (c.map) AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>();
    LuaLoader loader;
    luart::LuaState state;
    // Backslashes become slashes and the missing end slash is added, so the three spellings below
    // name one pattern.
    EXPECT_TRUE(state.AddSearchPath(root_.string() + "\\scripts"));
    EXPECT_FALSE(state.AddSearchPath(root_.string() + "/scripts/"));  // the same pattern
    EXPECT_EQ(loader.search_paths(), std::vector<std::string>{root_.string() + "/scripts/" + c.suffix});
    EXPECT_TRUE(state.RemoveSearchPath(root_.string() + "/scripts"));
    EXPECT_TRUE(loader.search_paths().empty());
  }
}

TEST_F(LuaFileLocatorTest, PatternsAreTriedInOrderAndMissesListEveryPattern) {
  WriteFile(b_ + "x.lua", "return 'b'");
  LuaLoader loader;
  // With false a pattern goes behind those already added, so a_ is tried before b_.
  loader.AddSearchPath(a_ + "?.lua", false);
  loader.AddSearchPath(b_ + "?.lua", false);
  EXPECT_EQ(loader.FindFile("x"), b_ + "x.lua");
  // The extension is not doubled: "x.lua" in "?.lua" gives x.lua, not x.lua.lua.
  EXPECT_EQ(loader.FindFile("x.lua"), b_ + "x.lua");
  EXPECT_EQ(loader.ReadFile("x"), "return 'b'");
  // The list is made from the patterns alone; b_ is named although its file exists.
  EXPECT_EQ(loader.FindFileError("x.lua"), "\n\tno file '" + a_ + "x.lua'\n\tno file '" + b_ + "x.lua'");

  // The earlier folder wins as soon as it has the file, so the previous hit in b_ must not be
  // remembered.
  WriteFile(a_ + "x.lua", "return 'a'");
  EXPECT_EQ(loader.ReadFile("x"), "return 'a'");
}

TEST_F(LuaFileLocatorTest, EmptyAndAbsoluteNames) {
  LuaFileLocator locator;
  locator.AddSearchPath(a_ + "?.lua", false);
  // The result is a present but empty path, not nullopt.
  EXPECT_EQ(locator.FindFile(""), "");
  EXPECT_EQ(locator.FindFile("/nowhere/x"), "/nowhere/x.lua");  // the disk is not consulted
  EXPECT_EQ(locator.FindFile("/nowhere/x.lua"), "/nowhere/x.lua");
  EXPECT_EQ(locator.FindFileError("/nowhere/x"), "/nowhere/x");
  // The empty name falls back to the built-in resource "lua/" + ".lua".
  EXPECT_EQ(locator.ReadFile(""), std::nullopt);
  engine::TextResources::Register("lua/.lua", "return 0");
  EXPECT_EQ(locator.ReadFile(""), "return 0");
}

TEST_F(LuaFileLocatorTest, BuiltInTextResourcesAreTheFallback) {
  engine::TextResources::Register("lua/ui/Login.lua", "return 'built in'");
  LuaLoader loader;
  loader.AddSearchPath(a_ + "?.lua", false);
  // FindFile reports files only; ReadFile alone goes on to the resource "lua/ui/Login.lua".
  EXPECT_EQ(loader.FindFile("ui/Login"), std::nullopt);
  EXPECT_EQ(loader.ReadFile("ui/Login"), "return 'built in'");
  EXPECT_EQ(loader.ReadFile("ui/Login.lua"), "return 'built in'");
  WriteFile(a_ + "ui/Login.lua", "return 'file'");
  EXPECT_EQ(loader.ReadFile("ui/Login"), "return 'file'");  // a file comes first
  EXPECT_EQ(loader.ReadFile("ui/Other"), std::nullopt);
}

TEST_F(LuaFileLocatorTest, NameMapKeysKeepFoldersAndStoredNamesAreTriedInEachPattern) {
  // The key is "lua/" + name + ".lua.bytes". "ui/Login" thus finds the first entry, whose stored
  // name replaces "?" in a_ (no such file) and then in b_ (found).
  UseMap({{"lua/ui/Login.lua.bytes", "0cc175b9c0f1b6a8"}, {"lua/Main.lua.bytes", "92eb5ffee6ae2fec"}});
  WriteFile(b_ + "0cc175b9c0f1b6a8", "return 'login'");
  LuaLoader loader;
  loader.AddSearchPath(a_ + "?", false);
  loader.AddSearchPath(b_ + "?", false);
  EXPECT_EQ(loader.FindFile("ui/Login"), b_ + "0cc175b9c0f1b6a8");
  EXPECT_EQ(loader.ReadFile("ui/Login.lua"), "return 'login'");
  EXPECT_EQ(loader.FindFile("Main"), std::nullopt);  // listed, but not unpacked
  // The "no file" lines do not apply the map.
  EXPECT_EQ(loader.FindFileError("ui/Login"), "\n\tno file '" + a_ + "ui/Login'\n\tno file '" + b_ + "ui/Login'");
}

TEST_F(LuaFileLocatorTest, AKeyMissingFromThePresentMapIsAnErrorBeforeTheBuiltInsAreTried) {
  UseMap({});
  // This resource would satisfy the lookup if the fallback were reached, so the exception proves
  // the order.
  engine::TextResources::Register("lua/Extra.lua", "return 1");
  LuaLoader loader;
  loader.AddSearchPath(a_ + "?", false);
  try {
    loader.ReadFile("Extra");
    FAIL() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "the name map has no entry for 'lua/Extra.lua.bytes'");
  }
}

TEST_F(LuaFileLocatorTest, AStoredNameThatLeavesTheFolderIsRefused) {
  // From a_ the stored name "../secret" leads to this existing file, so the refusal cannot be
  // mistaken for a plain miss.
  WriteFile(root_ / "secret", "return 'outside'");
  for (const char* stored : {"../secret", "/etc/passwd", "a\\b", ""}) {
    SCOPED_TRACE(stored);
    UseMap({{"lua/Main.lua.bytes", stored}});
    LuaLoader loader;
    loader.AddSearchPath(a_ + "?", false);
    EXPECT_THROW(loader.ReadFile("Main"), AppFramework::UnsafePathError);
  }
}

TEST_F(LuaFileLocatorTest, InstanceMakesALuaFileLocatorWhenNoneIsCurrent) {
  {
    LuaLoader loader;
    EXPECT_EQ(&LuaFileLocator::Instance(), &loader);
    // Dispose gives up the current place at once, before the loader itself is destroyed.
    loader.Dispose();
    EXPECT_EQ(luart::ScriptLocator::Current(), nullptr);
  }
  luart::ScriptLocator& made = LuaFileLocator::Instance();
  EXPECT_NE(dynamic_cast<LuaFileLocator*>(&made), nullptr);
  EXPECT_EQ(luart::ScriptLocator::Current(), &made);
}

// require, dofile and loadfile read through the locator: a module name's dots become folders.
TEST_F(LuaFileLocatorTest, TheStatesLoadersReadThroughTheLocator) {
  WriteFile(a_ + "game/rules.lua", "return { answer = 42 }");
  engine::TextResources::Register("lua/builtin.lua", "return 'b'");
  LuaLoader loader;
  luart::LuaState state;
  // The defaults have development mode on, so the folder becomes a_ + "?.lua".
  state.AddSearchPath(a_);
  auto r = state.DoString("return require('game.rules').answer, dofile('builtin'), loadfile('game/rules')().answer");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsNumber(), 42.0);
  EXPECT_EQ(*r[1].AsString(), "b");
  EXPECT_EQ(r[2].AsNumber(), 42.0);
  try {
    state.DoString("require('game.missing')");
    FAIL() << "no error";
  } catch (const luart::LuaException& e) {
    // Only a part is compared, because require also lists the other places it searched.
    EXPECT_NE(e.message().find("\n\tno file '" + a_ + "game/missing.lua'"), std::string::npos) << e.message();
  }
  state.Dispose();
  EXPECT_TRUE(loader.search_paths().empty());
  EXPECT_EQ(luart::ScriptLocator::Current(), nullptr);
}

}  // namespace
