/*
 * Runs Lua listeners through engine frames and checks what reaches them. The fixture starts a Lua
 * state and hands it to a looper component, after which engine_.Step drives the beat events that
 * scripts subscribe to. Listeners append to a Lua table named log, which is read back as one
 * string so that order and number of calls show together, while errors they raise are read from
 * the engine's log. A separate test covers which binder is current and what the base binder does
 * when asked to bind.
 */
#include <gtest/gtest.h>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/lua_test_support.h"
#include "platform/lua/luart.h"

namespace {

using luart::LuaState;

class LooperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripts in these tests use UpdateBeat and its siblings as globals, so Start has to come
    // before any of them.
    state.Start();
    looper = engine_.CreateGameObject("GameManager")->AddComponent<luart::LuaLooper>();
    looper->set_luaState(&state);
  }
  std::string Log() { return *state.DoString("return table.concat(log, ' ')")[0].AsString(); }

  // Members are destroyed in reverse order, so the state goes before the engine and its looper
  // component. The looper therefore has to cope with a state that is already closed.
  engine::Engine engine_;
  LuaState state;
  luart::LuaLooper* looper = nullptr;
};

TEST_F(LooperTest, FrameEventsReachScriptsInFrameOrder) {
  // At half speed the two times differ: dt is the scaled 0.04 and udt the unscaled 0.08. The
  // object given to Add arrives as the first argument; the fixed listener, added without one, gets
  // the step first.
  engine_.set_timeScale(0.5f);
  state.DoString(R"(
    log = {}
    local obj = { tag = 'obj' }
    UpdateBeat:Add(function(self, dt, udt) log[#log + 1] = string.format('%s:%.2f/%.2f', self.tag, dt, udt) end, obj)
    LateUpdateBeat:Add(function() log[#log + 1] = 'late' end)
    FixedUpdateBeat:Add(function(step) log[#log + 1] = string.format('fixed:%.2f', step) end)
  )");
  engine_.Step(0.08f);  // 0.04 of game time: two physics steps of 0.02
  EXPECT_EQ(Log(), "fixed:0.02 fixed:0.02 obj:0.04/0.08 late");
}

TEST_F(LooperTest, ListenersComeAndGoAcrossFramesAndAFailingOneIsLogged) {
  engine::LogCapture capture;
  state.DoString(R"(
    log = {}
    function first() log[#log + 1] = 'first' end
    function failing() error('listener broke') end
    function second() log[#log + 1] = 'second' UpdateBeat:Remove(first) end
    UpdateBeat:Add(first)
    UpdateBeat:Add(failing)
    UpdateBeat:Add(second)
  )");
  engine_.Step(0.01f);
  EXPECT_EQ(Log(), "first second");
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "listener broke"));
  engine_.Step(0.01f);
  // The first frame runs all three listeners, and second removes first on its way. The next frame
  // adds just one more "second", while the failing listener stays subscribed, so Count gives 2 and
  // removing first again gives false.
  EXPECT_EQ(Log(), "first second second");
  EXPECT_EQ(*state.DoString("return UpdateBeat:Count()")[0].AsNumber(), 2.0);
  EXPECT_EQ(*state.DoString("return tostring(UpdateBeat:Remove(first))")[0].AsString(), "false");
}

// Whatever a listener raises, the error line names the event and the later listeners run: an
// error object whose __tostring fails or gives no text is described by its type.
TEST_F(LooperTest, AnErrorObjectThatCannotBeTextStopsNoOtherListener) {
  engine::LogCapture capture;
  state.DoString(R"(
    log = {}
    UpdateBeat:Add(function() error(setmetatable({}, {__tostring = function() error('tostring fails') end})) end)
    UpdateBeat:Add(function() error(setmetatable({}, {__tostring = function() return {} end})) end)
    UpdateBeat:Add(function() error({}) end)
    UpdateBeat:Add(function() log[#log + 1] = 'last' end)
  )");
  engine_.Step(0.01f);
  EXPECT_EQ(Log(), "last");
  // Comparing the whole list shows one line per failing listener and none for the errors raised
  // inside __tostring.
  EXPECT_EQ(capture.Texts(engine::LogLevel::Exception),
            std::vector<std::string>(3, "UpdateBeat: (error object is a table value)"));
}

TEST_F(LooperTest, AClosedStateIsLeftAlone) {
  state.DoString("frames = 0 UpdateBeat:Add(function() frames = frames + 1 end)");
  engine_.Step(0.01f);
  state.Dispose();
  // Disposing the state is enough for the looper to read null; nobody has to clear it by hand.
  EXPECT_EQ(looper->luaState(), nullptr);
  engine_.Step(0.01f);  // nothing to drive, nothing breaks
}

TEST(LuaBinderBase, BindAsksForTheGeneratedBinderAndTheNewestIsCurrent) {
  LuaState state;
  luart::LuaBinder first;
  EXPECT_EQ(luart::LuaBinder::Current(), &first);
  {
    luart::LuaBinder second;
    EXPECT_EQ(luart::LuaBinder::Current(), &second);
    try {
      luart::LuaBinder::Current()->Bind(state);
      FAIL();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Please generate MyLuaBinder files first!");
    }
  }
  // As with locators, the end of the newest binder leaves none current, even though first still
  // exists.
  EXPECT_EQ(luart::LuaBinder::Current(), nullptr);
}

}  // namespace
