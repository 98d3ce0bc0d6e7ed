/*
 * Checks the Lua state as its C++ host uses it: running chunks and C functions, opening modules,
 * looking up functions, managing search folders, limiting memory and closing. Results come back as
 * values or stay on the Lua stack, and Lua errors arrive as LuaException. Several tests end with a
 * stack top of 0, since a leftover slot would shift the indexes of later calls. Search folders go
 * to the current locator, so a test that inspects them creates its locator before using the state.
 * Closing is tested both from outside and from within a running script.
 */
#include <gtest/gtest.h>

#include "platform/engine/base/log.h"
#include "platform/lua/lua_test_support.h"
#include "platform/lua/luart.h"

namespace {

using luart::LuaException;
using luart::LuaState;
using luart_test::ErrorOf;
using luart_test::MemoryLocator;

// Two results of different types, so that both the count and the order on the stack can be
// checked.
int PushFortyTwo(lua_State* L) {
  lua_pushinteger(L, 42);
  lua_pushliteral(L, "x");
  return 2;
}

int OpenFakeModule(lua_State* L) {
  lua_newtable(L);
  // Pushing the string moves the table to index -2. lua_setfield then pops the string, leaving the
  // table as the single result.
  lua_pushliteral(L, "fake");
  lua_setfield(L, -2, "name");
  return 1;
}

// luaL_error jumps out and does not return. It adds a position only for Lua code, so the message
// raised from this C function stays exactly "opener failed".
int RaiseFromC(lua_State* L) { return luaL_error(L, "opener failed"); }

TEST(LuaState, DoStringReturnsEveryResultAndErrorsCarryTheLuaMessage) {
  LuaState state;
  // The nil in the middle has to keep its place: dropping it would make the size 3 and shift the
  // boolean.
  auto results = state.DoString("return 1, 'two', nil, true");
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].AsNumber(), 1.0);
  EXPECT_EQ(*results[1].AsString(), "two");
  EXPECT_TRUE(results[2].IsNil());
  EXPECT_EQ(results[3].AsBool(), true);
  EXPECT_TRUE(state.DoString("local x = 1").empty());

  try {
    // A leading "=" makes Lua use the rest as the chunk name as it stands, hence "probe:1:" and
    // not a quoted piece of the source.
    state.DoString("local function f() error('boom') end f()", "=probe");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ(e.message(), "probe:1: boom");
    EXPECT_NE(e.traceback().find("stack traceback"), std::string::npos);
  }
  EXPECT_EQ(ErrorOf(state, "error({})"), "(error object is a table value)");
  // An error object with __tostring is reported by its text; a failing __tostring changes nothing.
  EXPECT_EQ(ErrorOf(state, "error(setmetatable({}, {__tostring = function() return 'a custom error' end}))"),
            "a custom error");
  EXPECT_EQ(ErrorOf(state, "error(setmetatable({}, {__tostring = function() error('no text') end}))"),
            "(error object is a table value)");
  EXPECT_EQ(state.LuaGetTop(), 0);
}

TEST(LuaState, CallRunsACFunctionOnTheStateAndKeepsItsResults) {
  LuaState state;
  // Call returns how many results the function left, and they stay on the stack. The caller has to
  // clear them, as LuaSetTop(0) does below.
  EXPECT_EQ(state.Call(&PushFortyTwo), 2);
  EXPECT_EQ(state.LuaGetTop(), 2);
  EXPECT_EQ(lua_tointeger(state.L(), 1), 42);
  state.LuaSetTop(0);
  // A failing opener is a LuaException, not the end of the process.
  try {
    state.Call(&RaiseFromC);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ(e.message(), "opener failed");
  }
  EXPECT_EQ(state.LuaGetTop(), 0);
}

// The host's way to open modules: preload entries, and results stored among the loaded modules.
TEST(LuaState, PreloadBlocksAndLoadedModulesReachRequire) {
  LuaState state;
  // Functions registered between BeginPreLoad and EndPreLoad become package.preload entries, and
  // the dotted name is kept as one key. The pair has to be closed for the stack to be level again.
  state.BeginPreLoad();
  state.RegFunction("fake.core", &OpenFakeModule);
  state.EndPreLoad();
  EXPECT_EQ(state.LuaGetTop(), 0);

  // The registry's _LOADED table is the one scripts see as package.loaded. It sits at index 1 and
  // Call puts the module at index 2, so -2 names the table when the field is set; LuaSetTop(0)
  // then drops the table.
  state.LuaGetField(LUA_REGISTRYINDEX, "_LOADED");
  state.Call(&OpenFakeModule);
  state.LuaSetField(-2, "fake.loaded");
  state.LuaSetTop(0);

  auto r = state.DoString(
      "local a = require('fake.core') local b = require('fake.loaded')"
      " return a.name, b.name, package.preload['fake.core'] ~= nil, package.loaded['fake.loaded'] == b");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(*r[0].AsString(), "fake");
  EXPECT_EQ(*r[1].AsString(), "fake");
  EXPECT_EQ(r[2].AsBool(), true);
  EXPECT_EQ(r[3].AsBool(), true);
}

TEST(LuaState, GetFunctionLogsAMiss) {
  LuaState state;
  state.DoString("function Twice(x) return x * 2 end Value = 3");
  engine::LogCapture log;
  EXPECT_EQ(state.GetFunction("Twice").Invoke<double>(4), 8);
  EXPECT_TRUE(state.GetFunction("Missing").empty());
  // Value exists but is a number, which counts as a miss and logs the same warning as an absent
  // name. Passing false, as for Quiet, leaves the warning out, so two lines are expected.
  EXPECT_TRUE(state.GetFunction("Value").empty());
  EXPECT_TRUE(state.GetFunction("Quiet", false).empty());
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            (std::vector<std::string>{"Lua function Missing not exists", "Lua function Value not exists"}));
}

TEST(LuaState, SearchFoldersBecomePatternsOfTheCurrentLocator) {
  // Its own "?.txt" pattern shows that the state asks the locator for the pattern, and the
  // recorded folders show the form they have by then.
  struct Recording : MemoryLocator {
    std::vector<std::string> folders;
    std::string MakePattern(std::string_view folder) override {
      folders.emplace_back(folder);
      return std::string(folder) + "?.txt";
    }
  } locator;
  LuaState state;
  EXPECT_TRUE(state.AddSearchPath("/data/scripts"));
  EXPECT_TRUE(state.AddSearchPath("C:\\game\\lua\\"));
  EXPECT_FALSE(state.AddSearchPath("/data/scripts/"));  // same pattern
  // Backslashes have become slashes and a missing final slash was added before MakePattern ran.
  // The repeated folder is recorded too, since the duplicate shows only once its pattern exists.
  EXPECT_EQ(locator.folders, (std::vector<std::string>{"/data/scripts/", "C:/game/lua/", "/data/scripts/"}));
  EXPECT_EQ(locator.search_paths(), (std::vector<std::string>{"/data/scripts/?.txt", "C:/game/lua/?.txt"}));

  // None of these starts at a root; "c:relative" has a drive but no slash after it. The final list
  // shows that the refused folders added nothing.
  for (const char* bad : {"relative/dir", "", "c:relative", "./x"}) {
    try {
      state.AddSearchPath(bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string(bad) + " is not a full path");
    }
  }
  // Removal normalizes the folder the same way, so it matches without the trailing slash.
  EXPECT_TRUE(state.RemoveSearchPath("/data/scripts"));
  EXPECT_FALSE(state.RemoveSearchPath("/data/scripts"));
  EXPECT_EQ(locator.search_paths(), (std::vector<std::string>{"C:/game/lua/?.txt"}));
}

TEST(LuaState, DisposeClosesTheStateAndTheCurrentLocator) {
  MemoryLocator locator;
  LuaState state;
  state.AddSearchPath("/x");
  auto fn = state.DoString("return function() return 1 end")[0].AsFunction();
  ASSERT_TRUE(fn.IsAlive());
  state.Dispose();
  EXPECT_FALSE(state.IsOpen());
  // Dispose reaches beyond the state: the current locator is disposed as well and loses its paths,
  // although the test owns it.
  EXPECT_EQ(luart::ScriptLocator::Current(), nullptr);
  EXPECT_TRUE(locator.search_paths().empty());
  EXPECT_FALSE(fn.IsAlive());
  EXPECT_THROW(state.DoString("return 1"), LuaException);
  EXPECT_THROW(state.LuaGC(LUA_GCCOLLECT), LuaException);
  state.Dispose();  // repeatable
}

TEST(LuaState, LuaGCCollectsAndReportsMemory) {
  LuaState state;
  state.DoString("junk = {} for i = 1, 20000 do junk[i] = {i} end junk = nil");
  // LUA_GCCOUNT is in KiB. It is read before the full collection, while dropped tables can still
  // be counted.
  int before = state.LuaGC(LUA_GCCOUNT);
  state.LuaGC(LUA_GCCOLLECT);
  EXPECT_LT(state.LuaGC(LUA_GCCOUNT), before);
}

// A script that makes the host dispose the state while it runs: the state is dead at once for
// every handle and really closes when the outermost call returns; nothing crashes.
LuaState* g_closing = nullptr;
int CloseTheState(lua_State*) {
  // A lua_CFunction is a plain pointer and can capture nothing, so the state comes from g_closing,
  // which a test has to set before its script runs.
  g_closing->Dispose();
  return 0;
}

// A script that allocates without end meets the state's memory limit as a Lua error it may
// catch; the memory comes back and the state goes on.
TEST(LuaState, AScriptThatAllocatesWithoutEndMeetsTheMemoryLimit) {
  LuaState state;
  EXPECT_EQ(state.memory_limit(), LuaState::kDefaultMemoryLimit);
  state.set_memory_limit(size_t{64} << 20);
  // Three ways to reach the 64 MiB limit: endless small tables, one request of 1 GiB, and a string
  // that would double up to 2^40 bytes.
  for (const char* chunk : {"local t = {} for i = 1, 1e10 do t[i] = {i, i, i, i} end",
                            "local s = string.rep('x', 2^30)",
                            "local s = 'x' for i = 1, 40 do s = s .. s end"}) {
    SCOPED_TRACE(chunk);
    EXPECT_NE(ErrorOf(state, chunk).find("not enough memory"), std::string::npos);
    state.LuaGC(LUA_GCCOLLECT);
    EXPECT_LT(state.LuaGC(LUA_GCCOUNT), 32 << 10);  // KiB, half the limit: what the script made was freed
  }
  // Caught by the script itself, and the state still works after.
  auto caught = state.DoString("local ok, e = pcall(string.rep, 'x', 2^30) return ok, e, 1 + 1");
  ASSERT_EQ(caught.size(), 3u);
  EXPECT_EQ(caught[0].AsBool(), false);
  // A memory error is the bare string, without the chunk and line that error() puts in front.
  EXPECT_EQ(*caught[1].AsString(), "not enough memory");
  EXPECT_EQ(caught[2].AsNumber(), 2.0);
}

TEST(LuaState, DisposedDuringACallClosesWhenTheCallReturns) {
  auto state = std::make_unique<LuaState>();
  g_closing = state.get();
  lua_register(state->L(), "CloseTheState", &CloseTheState);
  auto keep = state->DoString("return function() end")[0].AsFunction();
  // The loop after CloseTheState still runs, so Lua's memory must stay valid until the chunk ends.
  // Its result of 100 is dropped, and the caller gets an empty list.
  EXPECT_TRUE(state->DoString("CloseTheState() local t = {} for i = 1, 100 do t[i] = i end return #t").empty());
  EXPECT_FALSE(state->IsOpen());
  EXPECT_FALSE(keep.IsAlive());

  state = std::make_unique<LuaState>();
  // The assignment above destroyed the first state, so g_closing has to be pointed at the new one
  // before the next script runs.
  g_closing = state.get();
  lua_register(state->L(), "CloseTheState", &CloseTheState);
  auto fn = state->DoString("return function(x) CloseTheState() return x end")[0].AsFunction();
  // The same rule holds for a call through a handle: 5 is not returned, and the next call throws
  // because the handle is dead.
  EXPECT_TRUE(fn.Call(5).empty());
  EXPECT_FALSE(fn.IsAlive());
  EXPECT_THROW(fn.Call(5), LuaException);
}

}  // namespace
