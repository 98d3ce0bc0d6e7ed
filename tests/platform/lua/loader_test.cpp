// The script loaders (require, dofile, loadfile, LuaState::DoFile) and the base locator's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/lua/luart.h"
#include "platform/lua/lua_test_support.h"

namespace {

using luart::LuaException;
using luart::LuaState;
using luart::ScriptLocator;
using luart_test::ErrorOf;
using luart_test::MemoryLocator;

// A locator whose "no file" lines are fixed, so the texts below are exact.
struct FakeLocator : MemoryLocator {
  // Both candidate lines are built from the name exactly as it arrives, without looking at the
  // search paths. The name in an error therefore shows which form the loader handed over:
  // require('a.b') has to ask for 'a/b'.
  std::string FindFileError(std::string_view name) override {
    return "\n\tno file 'A/" + std::string(name) + ".lua'\n\tno file 'B/" + std::string(name) + ".lua'";
  }
};

TEST(LuaLoaders, RequireReadsThroughTheLocatorWithDotsAsFolders) {
  FakeLocator locator;
  // M is a new table on each run, so loaded would be 1 even if the script ran twice. What shows
  // that the second require came from package.loaded is a == b together with the single entry in
  // reads.
  locator.files["game/util"] = "local M = {} M.loaded = (M.loaded or 0) + 1 return M";
  LuaState state;
  auto r = state.DoString("local a = require('game.util') local b = require('game.util') return a == b, a.loaded");
  EXPECT_EQ(r[0].AsBool(), true);
  EXPECT_EQ(r[1].AsNumber(), 1.0);
  // The name reaches ReadFile with slashes and without an extension; adding ".lua" is left to the
  // locator.
  EXPECT_EQ(locator.reads, (std::vector<std::string>{"game/util"}));
}

TEST(LuaLoaders, MissesNameTheLocatorsLines) {
  FakeLocator locator;
  LuaState state;
  std::string missing = "module 'a.b' not found:\n\tno field package.preload['a.b']\n\tno file 'A/a/b.lua'\n\tno file 'B/a/b.lua'";
  std::string error = ErrorOf(state, "require('a.b')");  // Lua's require adds where it was called
  // Only the tail is compared, cut to the length of the expected text. std::min keeps the start
  // position from wrapping below zero when the error is shorter, so a mismatch prints both texts
  // instead of substr throwing out_of_range.
  EXPECT_EQ(error.substr(error.size() - std::min(error.size(), missing.size())), missing);
  EXPECT_EQ(ErrorOf(state, "dofile('x')"),
            "cannot open x: No such file or directory\n\tno file 'A/x.lua'\n\tno file 'B/x.lua'");
  EXPECT_EQ(ErrorOf(state, "loadfile('y')"),
            "cannot open y: No such file or directory\n\tno file 'A/y.lua'\n\tno file 'B/y.lua'");
  try {
    // DoFile has to give C++ callers the same text that dofile gives scripts. FAIL() returns from
    // the test rather than throwing, so the catch below cannot swallow it.
    state.DoFile("Main");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ(e.message(), "cannot open Main: No such file or directory\n\tno file 'A/Main.lua'\n\tno file 'B/Main.lua'");
  }
}

TEST(LuaLoaders, AMissByAnAbsoluteNameNamesTheFileLookedFor) {
  ScriptLocator locator;
  locator.AddSearchPath(locator.MakePattern("/gh-loader-test-absent/"), false);
  LuaState state;
  // An absolute name bypasses the search paths: the folder added above does not appear, and the
  // one line names the file itself. ".lua" is added here but not doubled for '/gh-missing.lua'
  // below.
  EXPECT_EQ(ErrorOf(state, "dofile('/gh-missing')"),
            "cannot open /gh-missing: No such file or directory\n\tno file '/gh-missing.lua'");
  EXPECT_EQ(ErrorOf(state, "loadfile('/gh-missing.lua')"),
            "cannot open /gh-missing.lua: No such file or directory\n\tno file '/gh-missing.lua'");
  // Every dot of a module name becomes a folder separator: "../../gh-x" is the absolute "//////gh-x".
  struct Case {
    const char* module;
    const char* lines;
  };
  // The first two names start with a dot, so they turn absolute and their run of leading slashes
  // shrinks to one in the error. "gh.q" becomes the relative "gh/q" and is looked for under the
  // search folder instead.
  const Case cases[] = {
      {"../../gh-x", "\n\tno field package.preload['../../gh-x']\n\tno file '/gh-x.lua'"},
      {".gh-y.z", "\n\tno field package.preload['.gh-y.z']\n\tno file '/gh-y/z.lua'"},
      {"gh.q", "\n\tno field package.preload['gh.q']\n\tno file '/gh-loader-test-absent/gh/q.lua'"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(state, std::string("require('") + c.module + "')");
    std::string expected = std::string("module '") + c.module + "' not found:" + c.lines;
    // The text is searched for rather than compared whole, because require puts the call position
    // in front of it.
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

TEST(LuaLoaders, DoFileAndItsReplacementsRunTheScript) {
  FakeLocator locator;
  // counter is a global, so the values 1, 2 and 3 below show that DoFile, dofile and loadfile each
  // run the script afresh in the same state. The trailing ... would add results if the loader
  // passed arguments; a result size of 1 shows that it passes none.
  locator.files["Main"] = "counter = (counter or 0) + 1 return counter, ...";
  locator.files["Broken"] = "return +";
  locator.files["Raises"] = "error('inside')";
  LuaState state;
  auto r = state.DoFile("Main");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].AsNumber(), 1.0);
  EXPECT_EQ(state.DoString("return dofile('Main')")[0].AsNumber(), 2.0);
  EXPECT_EQ(state.DoString("local f = loadfile('Main') return f()")[0].AsNumber(), 3.0);
  // A syntax error and a runtime error both carry the name given to the loader as their chunk
  // name, followed by the line, so scripts can be found from the message alone.
  EXPECT_NE(ErrorOf(state, "dofile('Broken')").find("Broken:1:"), std::string::npos);
  EXPECT_EQ(ErrorOf(state, "dofile('Raises')"), "Raises:1: inside");
  try {
    state.DoFile("Raises");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ(e.message(), "Raises:1: inside");
  }
}

// The loaders never fall back to the file system or to C modules.
TEST(LuaLoaders, OnlyPreloadAndTheLocatorAreSearched) {
  MemoryLocator locator;
  LuaState state;
  // Stock Lua 5.1 installs four loaders: preload, Lua files, C libraries and the all-in-one C
  // loader. Two remain here, so adding another loader to the runtime breaks this count.
  EXPECT_EQ(state.DoString("return #package.loaders")[0].AsNumber(), 2.0);
}

// The runtime's base script is its own: starting reads nothing through the locator.
TEST(LuaLoaders, StartDoesNotUseTheLocator) {
  MemoryLocator locator;
  LuaState state;
  state.Start();
  // A second Start has to be harmless: it neither raises nor reads through the locator, and
  // UpdateBeat still works afterwards.
  state.Start();
  EXPECT_TRUE(locator.reads.empty());
  EXPECT_EQ(state.DoString("return type(UpdateBeat.Add)")[0].AsString()->c_str(), std::string("function"));
}

// Builds a real folder tree for each test: A stays empty while B holds Main.lua and ui/Panel.lua,
// so a lookup that tries A first has to miss there and go on to B.
class BaseLocatorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder name, which keeps tests of this fixture out of
    // each other's files.
    root_ = std::filesystem::temp_directory_path() /
            ("luart_locator_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "A");
    std::filesystem::create_directories(root_ / "B" / "ui");
    std::ofstream(root_ / "B" / "Main.lua") << "return 'from B'";
    std::ofstream(root_ / "B" / "ui" / "Panel.lua") << "return 'panel'";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The trailing slash lets tests append "?.lua" or a file name directly.
  std::string Folder(const char* name) { return (root_ / name).string() + "/"; }
  std::filesystem::path root_;
};

TEST_F(BaseLocatorFiles, PatternsAreTriedInOrder) {
  ScriptLocator locator;
  EXPECT_TRUE(locator.AddSearchPath(Folder("A") + "?.lua", false));
  EXPECT_TRUE(locator.AddSearchPath(Folder("B") + "?.lua", false));
  // A pattern already in the list is refused even when the front is asked for, and it is not
  // moved: the error lines below still list A before B.
  EXPECT_FALSE(locator.AddSearchPath(Folder("A") + "?.lua", true));
  EXPECT_EQ(locator.FindFile("Main"), Folder("B") + "Main.lua");
  EXPECT_EQ(locator.FindFile("Main.lua"), Folder("B") + "Main.lua");
  EXPECT_EQ(locator.FindFile("ui/Panel"), Folder("B") + "ui/Panel.lua");
  EXPECT_EQ(locator.FindFile("Nothing"), std::nullopt);
  // An empty name gives back an empty string, not nullopt, so callers cannot take a value as proof
  // that a file was found.
  EXPECT_EQ(locator.FindFile(""), "");
  // An absolute name is completed with ".lua" and returned without a check that the file exists;
  // nothing here creates /abs/x.lua.
  EXPECT_EQ(locator.FindFile("/abs/x"), "/abs/x.lua");
  EXPECT_EQ(locator.FindFile("/abs/x.lua"), "/abs/x.lua");
  EXPECT_EQ(locator.FindFileError("Main.lua"),
            "\n\tno file '" + Folder("A") + "Main.lua'\n\tno file '" + Folder("B") + "Main.lua'");
  // For an absolute name the result is the bare name, with no "no file" wording around it, unlike
  // the lines for relative names above.
  EXPECT_EQ(locator.FindFileError("/abs/x"), "/abs/x");
  EXPECT_EQ(locator.ReadFile("Main"), "return 'from B'");

  LuaState state;
  // The state is never handed the locator; it reads through whichever one is current, here the one
  // built at the top of the test.
  EXPECT_EQ(*state.DoFile("Main")[0].AsString(), "from B");
  EXPECT_EQ(*state.DoString("return require('ui.Panel')")[0].AsString(), "panel");

  // True puts the pattern in front of the existing ones, where false appends it.
  EXPECT_TRUE(locator.AddSearchPath("/front/?.lua", true));
  EXPECT_EQ(locator.search_paths().front(), "/front/?.lua");
  EXPECT_TRUE(locator.RemoveSearchPath("/front/?.lua"));
  EXPECT_FALSE(locator.RemoveSearchPath("/front/?.lua"));
}

TEST(ScriptLocatorCurrency, NewestIsCurrentAndDisposeLeavesNone) {
  {
    ScriptLocator first;
    EXPECT_EQ(ScriptLocator::Current(), &first);
    ScriptLocator second;
    EXPECT_EQ(ScriptLocator::Current(), &second);
    second.AddSearchPath("/p/?.lua", false);
    second.Dispose();
    // Disposing the newest locator does not bring back the earlier one, although first is still
    // alive.
    EXPECT_EQ(ScriptLocator::Current(), nullptr);
    EXPECT_TRUE(second.search_paths().empty());
    second.Dispose();
  }
  // Without a current locator the runtime makes a plain one.
  ScriptLocator& made = ScriptLocator::Instance();
  EXPECT_EQ(ScriptLocator::Current(), &made);
  EXPECT_TRUE(made.search_paths().empty());
  // Disposing the made locator leaves no current one behind for later tests.
  made.Dispose();
}

}  // namespace
