// CallBatch: calls made at the host's top level inside a batch share one traceback handler;
// what they return, raise and leave on the stack is what they would without the batch.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/lua/luart.h"

namespace {

using luart::CallBatch;
using luart::LuaException;
using luart::LuaFunction;
using luart::LuaState;

struct Failure {
  std::string message, traceback;
};

template <class F>
std::optional<Failure> FailureOf(F&& call) {
  try {
    call();
  } catch (const LuaException& e) {
    return Failure{e.message(), e.traceback()};
  }
  return std::nullopt;
}

constexpr const char kScript[] = R"(
  n = 0
  function add(x) n = n + x end
  function fail(x) local function inner() error('bad ' .. tostring(x)) end inner() end
  return add, fail
)";

TEST(CallBatch, CallsInsideReturnAndFailExactlyAsOutside) {
  LuaState state;
  auto fns = state.DoString(kScript, "=script");
  LuaFunction add = fns[0].AsFunction(), fail = fns[1].AsFunction();

  // Each way of calling, once outside any batch and once inside one.
  const auto ways = {
      +[](LuaFunction& f) { f.InvokeHeld(7); },
      +[](LuaFunction& f) { f.Invoke(7); },
      +[](LuaFunction& f) { f.Call(7); },
      +[](LuaFunction& f) {
        f.BeginPCall();
        f.Push(7);
        f.PCall();
        f.EndPCall();
      },
  };
  for (auto way : ways) {
    std::optional<Failure> outside = FailureOf([&] { way(fail); });
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->message, "script:4: bad 7");
    EXPECT_NE(outside->traceback.find("in function 'inner'"), std::string::npos) << outside->traceback;
    {
      CallBatch batch;
      for (int round = 0; round < 3; ++round) {
        way(add);
        std::optional<Failure> inside = FailureOf([&] { way(fail); });
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->message, outside->message);
        EXPECT_EQ(inside->traceback, outside->traceback);
      }
    }
    EXPECT_EQ(state.LuaGetTop(), 0);
  }
  EXPECT_EQ(state.DoString("return n")[0].AsNumber(), 7.0 * 3 * 4);
}

// A host function that calls into Lua again from inside a batched call.
LuaFunction* g_inner = nullptr;
int CallInner(lua_State* L) {
  std::string caught;
  try {
    g_inner->InvokeHeld(lua_tointeger(L, 1));
  } catch (const LuaException& e) {
    caught = e.message() + (e.traceback().find("stack traceback") != std::string::npos ? " (traceback)" : "");
  }
  lua_pushstring(L, caught.c_str());
  return 1;
}

TEST(CallBatch, NestedCallsFromInsideLuaAndCoroutinesKeepTheirOwnHandler) {
  LuaState state;
  lua_register(state.L(), "CallInner", &CallInner);
  auto fns = state.DoString(R"(
    local inner = function(x) if x > 0 then error('inner ' .. x) end end
    local outer = function(x)
      seen = CallInner(x)
      local co = coroutine.create(function() seen_in_coroutine = CallInner(x + 1) end)
      assert(coroutine.resume(co))
      if x > 1 then error('outer ' .. x) end
    end
    return inner, outer
  )", "=nest");
  LuaFunction inner = fns[0].AsFunction(), outer = fns[1].AsFunction();
  g_inner = &inner;
  {
    CallBatch batch;
    outer.InvokeHeld(1);
    EXPECT_EQ(*state.DoString("return seen")[0].AsString(), "nest:2: inner 1 (traceback)");
    EXPECT_EQ(*state.DoString("return seen_in_coroutine")[0].AsString(), "nest:2: inner 2 (traceback)");
    std::optional<Failure> f = FailureOf([&] { outer.InvokeHeld(2); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "nest:7: outer 2");
    EXPECT_NE(f->traceback.find("stack traceback"), std::string::npos);
  }
  EXPECT_EQ(state.LuaGetTop(), 0);
}

TEST(CallBatch, TheHostChangingTheStackBetweenCallsIsHonoured) {
  LuaState state;
  auto fns = state.DoString(kScript, "=script");
  LuaFunction add = fns[0].AsFunction(), fail = fns[1].AsFunction();
  {
    // Cut below the kept handler: the later calls push their own.
    CallBatch batch;
    add.InvokeHeld(1);
    state.LuaSetTop(0);
    std::optional<Failure> f = FailureOf([&] { fail.InvokeHeld(1); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "script:4: bad 1");
    EXPECT_NE(f->traceback.find("stack traceback"), std::string::npos);
    add.InvokeHeld(1);
  }
  EXPECT_EQ(state.LuaGetTop(), 0);
  {
    // A value pushed above the kept handler and left there stays; the handler goes.
    CallBatch batch;
    add.InvokeHeld(1);
    lua_pushstring(state.L(), "mine");
    add.InvokeHeld(1);
    EXPECT_TRUE(FailureOf([&] { fail.InvokeHeld(2); }));
  }
  ASSERT_EQ(state.LuaGetTop(), 1);
  EXPECT_STREQ(lua_tostring(state.L(), 1), "mine");
  state.LuaSetTop(0);
  EXPECT_EQ(state.DoString("return n")[0].AsNumber(), 4.0);
}

// A run of held calls through the batch: whatever the host does between two of them (and
// says so with Interrupt, or gives up the handler with LuaSetTop), the calls return and fail as
// without a batch and the stack keeps what the host left there.
TEST(CallBatch, ARunOfHeldCallsHonoursWhatTheHostDoesBetweenItsCalls) {
  LuaState state, other;
  auto fns = state.DoString(kScript, "=script");
  luart::OwnedFunction add(fns[0].AsFunction()), fail(fns[1].AsFunction());
  luart::OwnedFunction elsewhere(other.DoString(kScript)[0].AsFunction());
  const std::optional<Failure> outside = FailureOf([&] { fail.InvokeHeld(3); });
  ASSERT_TRUE(outside);
  struct Case {
    const char* what;
    void (*between)(LuaState& state, CallBatch& batch, luart::OwnedFunction& elsewhere);
    int left;  // values the host leaves on the stack
  };
  const Case cases[] = {
      {"nothing", [](LuaState&, CallBatch&, luart::OwnedFunction&) {}, 0},
      {"a value pushed", [](LuaState& s, CallBatch& b, luart::OwnedFunction&) {
         lua_pushstring(s.L(), "mine");
         b.Interrupt();
       }, 1},
      {"the stack cut below the handler", [](LuaState& s, CallBatch&, luart::OwnedFunction&) { s.LuaSetTop(0); }, 0},
      {"a call into another state", [](LuaState&, CallBatch& b, luart::OwnedFunction& e) {
         EXPECT_TRUE(b.InvokeHeldIfAlive(e, 1));
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CallBatch batch;
      for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(batch.InvokeHeldIfAlive(add, 1));
        EXPECT_TRUE(batch.InvokeHeldIfAlive(add, 1));
        c.between(state, batch, elsewhere);
        std::optional<Failure> inside = FailureOf([&] { batch.InvokeHeldIfAlive(fail, 3); });
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->message, outside->message);
        EXPECT_EQ(inside->traceback, outside->traceback);
      }
    }
    ASSERT_EQ(state.LuaGetTop(), c.left * 3);
    for (int i = 1; i <= c.left * 3; ++i) EXPECT_STREQ(lua_tostring(state.L(), i), "mine");
    state.LuaSetTop(0);
    EXPECT_EQ(other.LuaGetTop(), 0);
  }
  EXPECT_EQ(state.DoString("return n")[0].AsNumber(), 2.0 * 3 * 4);
  EXPECT_EQ(other.DoString("return n")[0].AsNumber(), 3.0);
  // An empty function or one whose state has closed is skipped.
  CallBatch batch;
  EXPECT_FALSE(batch.InvokeHeldIfAlive(luart::OwnedFunction(), 1));
  other.Dispose();
  EXPECT_FALSE(batch.InvokeHeldIfAlive(elsewhere, 1));
}

LuaState* g_state = nullptr;
int CloseState(lua_State*) {
  g_state->Dispose();
  return 0;
}

TEST(CallBatch, AStateClosedDuringABatchedCallEndsTheBatchQuietly) {
  LuaFunction close, add;
  {
    LuaState state;
    g_state = &state;
    lua_register(state.L(), "CloseState", &CloseState);
    add = state.DoString(kScript)[0].AsFunction();
    close = state.DoString("return function() CloseState() end")[0].AsFunction();
    CallBatch batch;
    add.InvokeHeld(1);
    close.InvokeHeld();
    EXPECT_FALSE(add.IsAlive());
    EXPECT_THROW(add.InvokeHeld(1), LuaException);
  }
  EXPECT_FALSE(close.IsAlive());
}

TEST(CallBatch, BatchesNestAndOnlyOneStateKeepsAHandler) {
  LuaState a, b;
  LuaFunction add_a = a.DoString(kScript)[0].AsFunction();
  LuaFunction add_b = b.DoString(kScript)[0].AsFunction();
  {
    CallBatch outer;
    add_a.InvokeHeld(1);
    {
      CallBatch inner;
      add_a.InvokeHeld(1);
      add_b.InvokeHeld(1);
      EXPECT_EQ(b.LuaGetTop(), 1);  // the inner batch keeps b's
    }
    EXPECT_EQ(b.LuaGetTop(), 0);
    add_b.InvokeHeld(1);  // the outer one keeps a's: b's calls push their own
    EXPECT_EQ(b.LuaGetTop(), 0);
    EXPECT_EQ(a.LuaGetTop(), 1);
  }
  EXPECT_EQ(a.LuaGetTop(), 0);
  EXPECT_EQ(a.DoString("return n")[0].AsNumber(), 2.0);
  EXPECT_EQ(b.DoString("return n")[0].AsNumber(), 2.0);
}

// Calls right above the kept handler make no room of their own: the room of the batch's first
// call must still be there after a call that grew the stack and a collection that shrank it.
TEST(CallBatch, CallsAboveTheKeptHandlerHaveRoomAfterTheStackGrewAndShrank) {
  LuaState state;
  auto fns = state.DoString(R"(
    function deep(n) if n > 0 then return 1 + deep(n - 1) end collectgarbage() return 0 end
    function sum(...) local s = 0 for i = 1, select('#', ...) do s = s + select(i, ...) end return s end
    return deep, sum
  )");
  LuaFunction deep = fns[0].AsFunction(), sum = fns[1].AsFunction();
  CallBatch batch;
  deep.InvokeHeld(20000);
  state.DoString("collectgarbage() collectgarbage()");
  constexpr int kArgs = LUA_MINSTACK - 2;  // the handler and the function take the rest
  for (int round = 0; round < 3; ++round) {
    sum.BeginPCall();
    for (int i = 1; i <= kArgs; ++i) sum.Push(i);
    sum.PCall(1);
    EXPECT_EQ(sum.Result<int>(0), kArgs * (kArgs + 1) / 2);
    sum.EndPCall();
    EXPECT_EQ(state.LuaGetTop(), 1);  // the kept handler
    deep.InvokeHeld(20000);
  }
}

}  // namespace
