#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/lua/action.h"
#include "platform/lua/luart.h"
#include "platform/lua/lua_test_support.h"

namespace {

using luart::LuaException;
using luart::LuaFunction;
using luart::LuaState;
using luart::LuaTable;

TEST(LuaFunctionHandle, CallsReturnEveryResult) {
  LuaState state;
  LuaFunction fn = state.DoString("return function(a, b) return a + b, a .. '-' .. b end")[0].AsFunction();
  auto r = fn.Call(2, 3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsNumber(), 5.0);
  EXPECT_EQ(*r[1].AsString(), "2-3");
  EXPECT_EQ(fn.Invoke<int>(4, 5), 9);

  fn.BeginPCall();
  fn.Push(1.5);
  fn.Push(2.5);
  fn.PCall();
  EXPECT_EQ(fn.ResultCount(), 2);
  EXPECT_EQ(fn.Result<double>(0), 4.0);
  EXPECT_EQ(fn.Result<std::string>(1), "1.5-2.5");
  EXPECT_EQ(fn.Result<std::optional<double>>(2), std::nullopt);
  fn.EndPCall();
  EXPECT_EQ(state.LuaGetTop(), 0);

  LuaFunction none = state.DoString("return function() end")[0].AsFunction();
  EXPECT_TRUE(none.Call().empty());
  // A missing result reads as nil for object and handle types too.
  none.BeginPCall();
  none.PCall();
  EXPECT_EQ(none.Result<engine::Object*>(0), nullptr);
  EXPECT_TRUE(none.Result<LuaFunction>(0).empty());
  none.EndPCall();
  EXPECT_EQ(state.LuaGetTop(), 0);
}

TEST(LuaFunctionHandle, ALuaErrorComesBackAsLuaExceptionAndLeavesTheStackClean) {
  LuaState state;
  LuaFunction fn = state.DoString("return function(x) if x then error('bad ' .. x) end return 1 end", "=f")[0].AsFunction();
  try {
    fn.Call("thing");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ(e.message(), "f:1: bad thing");
    EXPECT_NE(std::string(e.what()).find("stack traceback"), std::string::npos);
  }
  EXPECT_EQ(state.LuaGetTop(), 0);
  fn.BeginPCall();
  fn.Push("x");
  EXPECT_THROW(fn.PCall(), LuaException);
  fn.EndPCall();  // the failed call is already closed
  EXPECT_EQ(state.LuaGetTop(), 0);
  EXPECT_EQ(fn.Invoke<int>(), 1);
}

// A function that calls itself through the host: open calls on one handle nest.
LuaFunction* g_self = nullptr;
int Recurse(lua_State* L) {
  int n = static_cast<int>(lua_tointeger(L, 1));
  g_self->BeginPCall();
  g_self->Push(n - 1);
  g_self->PCall();
  int r = g_self->Result<int>(0);
  g_self->EndPCall();
  lua_pushinteger(L, r + 1);
  return 1;
}

TEST(LuaFunctionHandle, CallsNestOnOneHandle) {
  LuaState state;
  lua_register(state.L(), "Recurse", &Recurse);
  LuaFunction fn = state.DoString("return function(n) if n <= 0 then return 0 end return Recurse(n) end")[0].AsFunction();
  g_self = &fn;
  EXPECT_EQ(fn.Invoke<int>(5), 5);
  EXPECT_EQ(state.LuaGetTop(), 0);
}

// The inner call fails; its caller closes it again with a guard, as callers do.
int FailInside(lua_State* L) {
  try {
    g_self->BeginPCall();
    g_self->Push(0);
    g_self->PCall();
    g_self->EndPCall();
  } catch (const LuaException&) {
    g_self->EndPCall();  // must not close the enclosing call
  }
  lua_pushinteger(L, 42);
  return 1;
}

TEST(LuaFunctionHandle, AFailedNestedCallLeavesTheEnclosingCallOpen) {
  LuaState state;
  lua_register(state.L(), "FailInside", &FailInside);
  LuaFunction fn = state.DoString("return function(n) if n == 0 then error('inner') end return FailInside(), 'x' end")[0]
                       .AsFunction();
  g_self = &fn;
  fn.BeginPCall();
  fn.Push(1);
  fn.PCall();
  EXPECT_EQ(fn.Result<int>(0), 42);
  EXPECT_EQ(fn.Result<std::string>(1), "x");
  fn.EndPCall();
  EXPECT_EQ(state.LuaGetTop(), 0);
}

// A class no state knows: pushing it fails before anything of it reaches the stack.
struct Unregistered {};

// Invoke is one call from the handle to the result: whatever ends it, the stack is left as it
// was (at the host's top level, and right above the handler a CallBatch keeps), and the next
// call works.
TEST(LuaFunctionHandle, InvokeLeavesTheStackAsItFoundItWhateverEndsTheCall) {
  LuaState state;
  auto fns = state.DoString(R"(
    local add = function(a, b) return a + b end
    local word = function() return 'word' end
    local fail = function() error('bad') end
    local none = function() end
    return add, word, fail, none
  )", "=f");
  LuaFunction add = fns[0].AsFunction(), word = fns[1].AsFunction(), fail = fns[2].AsFunction();
  LuaFunction none = fns[3].AsFunction();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::optional<std::string> error;  // the message, or none for a call that returns
  };
  const Case cases[] = {
      {"a result", [&] { EXPECT_EQ(add.Invoke<int>(2, 3), 5); }, std::nullopt},
      {"no result asked for", [&] { add.Invoke(2, 3); }, std::nullopt},
      {"a missing result reads as nil", [&] { EXPECT_EQ(none.Invoke<std::optional<int>>(), std::nullopt); }, std::nullopt},
      {"a result that does not convert", [&] { word.Invoke<int>(); }, "bad value (number expected, got string)"},
      {"an argument that cannot be pushed", [&] { add.Invoke<int>(1, std::make_shared<Unregistered>()); },
       "pushing an object of a class that is not registered with Lua"},
      {"a Lua error", [&] { fail.Invoke<int>(); }, "f:4: bad"},
  };
  for (int batched = 0; batched < 2; ++batched) {
    std::optional<luart::CallBatch> batch;
    if (batched) {
      batch.emplace();
      add.InvokeHeld(0, 0);  // the batch keeps its handler from here on
    }
    const int top = state.LuaGetTop();
    EXPECT_EQ(top, batched);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (batched ? ", in a batch" : ""));
      std::optional<std::string> error;
      try {
        c.call();
      } catch (const std::exception& e) {
        error = e.what();
        if (auto* lua = dynamic_cast<const LuaException*>(&e)) error = lua->message();
      }
      if (c.error) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->substr(0, c.error->size()), *c.error);
      } else {
        EXPECT_EQ(error, std::nullopt);
      }
      EXPECT_EQ(state.LuaGetTop(), top);
      EXPECT_EQ(add.Invoke<double>(0.5, 0.25), 0.75);
      EXPECT_EQ(state.LuaGetTop(), top);
    }
  }
  EXPECT_EQ(state.LuaGetTop(), 0);
}

// The function may drop the handle it is called through (the last copy) or close its state.
LuaFunction* g_holder = nullptr;
int DropHolder(lua_State*) {
  *g_holder = LuaFunction();
  return 0;
}
LuaState* g_closed = nullptr;
int CloseIt(lua_State*) {
  g_closed->Dispose();
  return 0;
}

TEST(LuaFunctionHandle, InvokeSurvivesTheFunctionDroppingItsHandleOrClosingItsState) {
  LuaState state;
  lua_register(state.L(), "DropHolder", &DropHolder);
  LuaFunction fn = state.DoString("return function(x) DropHolder() collectgarbage() return x * 2 end")[0].AsFunction();
  g_holder = &fn;
  EXPECT_EQ(fn.Invoke<int>(21), 42);
  EXPECT_TRUE(fn.empty());
  EXPECT_EQ(state.LuaGetTop(), 0);

  for (bool with_result : {false, true}) {
    auto closing = std::make_unique<LuaState>();
    g_closed = closing.get();
    lua_register(closing->L(), "CloseIt", &CloseIt);
    LuaFunction close = closing->DoString("return function() CloseIt() return 1 end")[0].AsFunction();
    if (with_result) {
      try {
        close.Invoke<int>();
        ADD_FAILURE() << "a result from a closed state";
      } catch (const LuaException& e) {
        EXPECT_EQ(e.message(), "the Lua state was closed during the call");
      }
    } else {
      close.Invoke();
    }
    EXPECT_FALSE(closing->IsOpen());
    EXPECT_THROW(close.Invoke(), LuaException);
  }
}

// A PCall of the step-by-step sequence during which the function closes its state: asking for
// its result (or pushing more) afterwards says that the state was closed during the call.
TEST(LuaFunctionHandle, AResultAfterACallThatClosedItsStateSaysSo) {
  auto closing = std::make_unique<LuaState>();
  g_closed = closing.get();
  lua_register(closing->L(), "CloseIt", &CloseIt);
  LuaFunction close = closing->DoString("return function() CloseIt() return 1 end")[0].AsFunction();
  close.BeginPCall();
  close.PCall(1);
  EXPECT_FALSE(closing->IsOpen());
  EXPECT_EQ(close.ResultCount(), 0);
  for (int step = 0; step < 2; ++step) {
    try {
      if (step == 0) close.Result<int>(0);
      else close.Push(1);
      ADD_FAILURE() << "no error at step " << step;
    } catch (const LuaException& e) {
      EXPECT_EQ(e.message(), "the Lua state was closed during the call") << step;
    }
  }
  close.EndPCall();  // nothing
}

// An action made from a Lua function may drop itself while it runs (a callback replacing the
// callback that holds it).
std::optional<luart::Action> g_action;
int DropAction(lua_State*) {
  g_action.reset();
  return 0;
}

TEST(LuaFunctionHandle, AnActionMayDropItselfWhileItRuns) {
  LuaState state;
  lua_register(state.L(), "DropAction", &DropAction);
  state.DoString("calls = 0 function act() calls = calls + 1 DropAction() collectgarbage() end");
  lua_getglobal(state.L(), "act");
  g_action = luart::Check<luart::Action>(state.L(), -1);
  lua_pop(state.L(), 1);
  (*g_action)();
  EXPECT_FALSE(g_action);
  EXPECT_EQ(state.DoString("return calls")[0].AsNumber(), 1.0);
  EXPECT_EQ(state.LuaGetTop(), 0);
}

TEST(LuaFunctionHandle, AHandleOutlivingItsStateIsDeadAndHarmless) {
  LuaFunction fn;
  LuaTable table;
  {
    LuaState state;
    fn = state.DoString("return function() return 1 end")[0].AsFunction();
    table = state.DoString("return {}")[0].AsTable();
    EXPECT_TRUE(fn.IsAlive());
  }
  EXPECT_FALSE(fn.IsAlive());
  EXPECT_FALSE(fn.empty());
  EXPECT_THROW(fn.Call(), LuaException);
  EXPECT_THROW(fn.BeginPCall(), LuaException);
  EXPECT_THROW(table.Get<int>("x"), LuaException);
  fn.Dispose();
  table.Dispose();
  LuaFunction copy = fn;
  EXPECT_FALSE(copy.IsAlive());
}

TEST(LuaFunctionHandle, DisposeIsSharedByCopiesAndRepeatable) {
  LuaState state;
  LuaFunction fn = state.DoString("return print")[0].AsFunction();
  LuaFunction copy = fn;
  EXPECT_TRUE(copy.Equals(fn));
  EXPECT_TRUE(state.GetFunction("print").Equals(fn));  // another handle, the same function
  fn.Dispose();
  EXPECT_FALSE(copy.IsAlive());
  fn.Dispose();
  copy.Dispose();
  EXPECT_THROW(copy.Call(), LuaException);
  EXPECT_FALSE(LuaFunction().IsAlive());
}

// Whether the function weakly remembered in `seen` is still referenced from anywhere. Raw
// Lua calls: any runtime call into the state would free the queued releases itself.
bool StillReferenced(LuaState& state) {
  lua_State* L = state.L();
  lua_gc(L, LUA_GCCOLLECT, 0);
  lua_getglobal(L, "seen");
  lua_pushnil(L);
  bool referenced = lua_next(L, -2) != 0;
  lua_settop(L, 0);
  return referenced;
}

TEST(LuaFunctionHandle, ReleaseOnAnotherThreadWaitsForTheMainThread) {
  LuaState state;
  auto make = [&] {
    return state.DoString("seen = setmetatable({}, {__mode = 'k'}) local f = function() end seen[f] = true return f")[0]
        .AsFunction();
  };
  {
    LuaFunction fn = make();
    std::thread([moved = std::move(fn)]() mutable { moved = LuaFunction(); }).join();  // destructor there
    EXPECT_TRUE(StillReferenced(state));
    state.Tick();
    EXPECT_FALSE(StillReferenced(state));
  }
  {
    LuaFunction fn = make();
    std::thread([&fn] { fn.Dispose(); }).join();
    EXPECT_FALSE(fn.IsAlive());
    EXPECT_TRUE(StillReferenced(state));
    // The next call into the state frees it as well.
    LuaFunction other = state.DoString("return function() end")[0].AsFunction();
    other.Call();
    EXPECT_FALSE(StillReferenced(state));
  }
  {
    // Released on another thread after the state closed: nothing happens.
    auto doomed = std::make_unique<LuaState>();
    LuaFunction fn = doomed->DoString("return function() end")[0].AsFunction();
    doomed.reset();
    std::thread([moved = std::move(fn)]() mutable { moved.Dispose(); }).join();
  }
}

TEST(LuaTableHandle, FieldsReadAndWriteWithConversions) {
  LuaState state;
  LuaTable t = state.DoString("return setmetatable({a = 1, 'first'}, {__index = function(_, k) return k .. '!' end})")[0]
                   .AsTable();
  EXPECT_EQ(t.Get<int>("a"), 1);
  EXPECT_EQ(t.Get<std::string>(1), "first");
  EXPECT_EQ(t.Get<std::string>("zzz"), "zzz!");
  t.Set("b", std::string("two"));
  t.Set(2, 2.5);
  EXPECT_EQ(t.Length(), 2u);
  EXPECT_EQ(t.Get<luart::LuaValue>("b"), luart::LuaValue("two"));
  EXPECT_THROW(t.Get<int>("b"), std::invalid_argument);
  EXPECT_EQ(state.LuaGetTop(), 0);
}

}  // namespace
