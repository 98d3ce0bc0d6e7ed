/*
 * Drives Lua timers made with obj:addSchedule through engine_.Step and checks what they leave in
 * Lua globals and in the component's record list. Scripts keep counters and schedule records in
 * globals, so a later Eval can read what an earlier Run made. Expected counts follow from the step
 * sizes, the order of the records and the point where a throwing function ends a step.
 */
#include "bridge/timer_ext_behaviour.h"

#include <gtest/gtest.h>

#include <climits>

#include "bridge/bridge_support.h"
#include "platform/engine/objects/game_object.h"

namespace {

using bridge_test::BridgeTest;
using Extends::TimerExtBehaviour;

class TimerTest : public BridgeTest {
 public:
  engine::GameObject* obj_ = engine_.CreateGameObject("obj");
  std::string Args() { return Eval("table.concat(args, ',')"); }
  // Calls within a test share one args table, so firings of successive timers accumulate in it,
  // while info is replaced by the newest record.
  void Add(const std::string& args) {
    Run(obj_, "args = args or {}; info = obj:addSchedule(function(e) args[#args + 1] = string.format('%.2f', e) end, " +
                  args + ")");
  }
  // Includes finished records not yet dropped. The component is dereferenced unchecked, so a
  // schedule must exist first.
  size_t Count() { return obj_->GetComponent<TimerExtBehaviour>()->mTimers.size(); }
};

TEST_F(TimerTest, AShortIntervalFiresOncePerFrameWithTheFrameTimeAndCarriesTheRest) {
  Add("0.1, -1");
  for (int i = 0; i < 3; ++i) engine_.Step(0.35f);
  EXPECT_EQ(Args(), "0.35,0.35,0.35");
  // Each step adds 0.35 and its single firing takes off 0.1, leaving 0.25; three steps leave 0.75.
  EXPECT_NEAR(std::stod(Eval("info.Countdown_time")), 0.75, 1e-5);
}

TEST_F(TimerTest, CountsEndTimersAndFinishedRecordsGoAtTheirNextTurn) {
  Add("0.1, 1");
  engine_.Step(0.1f);
  EXPECT_EQ(Args(), "0.10");
  EXPECT_EQ(Count(), 1u);
  engine_.Step(0.1f);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Eval("info.func"), "nil");  // released
  // A count of zero is already finished: the next step drops the record without calling its
  // function, so args keeps its one entry.
  Add("0.1, 0");
  engine_.Step(0.1f);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Args(), "0.10");
  // remove from inside the function: no further call.
  Run(obj_, "n = 0; local i; i = obj:addSchedule(function() n = n + 1; i:remove() end, 0, -1)");
  // Interval 0 is due in every frame, so a record that survived its own remove() would bring n to
  // 2 on the second step.
  engine_.Step(0.1f);
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("n"), "1");
}

TEST_F(TimerTest, ScaledTimersStandStillAtTimeScaleZeroUnscaledOnesGoOn) {
  Run(obj_, "s = 0; u = 0; obj:addSchedule(function() s = s + 1 end, 0.1, -1); "
            "obj:addSchedule(function() u = u + 1 end, 0.1, -1, true)");
  engine_.set_timeScale(0);
  engine_.Step(0.1f);
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("s"), "0");
  EXPECT_EQ(Eval("u"), "2");
  // The three-argument form is the scaled one.
  Run(obj_, "a = obj:addSchedule(function() end, 0.5, 3); b = obj:addSchedule(function() end, 0.5, 3, false)");
  EXPECT_EQ(Eval("a.isunscale == b.isunscale and a.looptime == b.looptime"), "true");
}

TEST_F(TimerTest, ATimerMadeByATimerFunctionWaitsForTheNextFrame) {
  Run(obj_, "inner = 0; obj:addSchedule(function() obj:addSchedule(function() inner = inner + 1 end, 0, 1) end, 0, 1)");
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("inner"), "0");
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("inner"), "1");
}

TEST_F(TimerTest, CountsSaturateAtTheIntegerRangeAndNotANumberIsZero) {
  Run(obj_, "big = obj:addSchedule(nil, 1, 1e20); small = obj:addSchedule(nil, 1, -1e20); nan = obj:addSchedule(nil, 1, 0/0)"
            "; cut = obj:addSchedule(nil, 1, 2.9)");
  EXPECT_EQ(Eval("big.looptime"), std::to_string(INT32_MAX));
  EXPECT_EQ(Eval("small.looptime"), std::to_string(INT32_MIN));
  EXPECT_EQ(Eval("nan.looptime"), "0");
  EXPECT_EQ(Eval("cut.looptime"), "2");
  // Two seconds span two intervals of 1, yet a frame takes off only one count: 2 becomes 1, not 0.
  engine_.Step(2);  // timers without a function count down silently
  EXPECT_EQ(Eval("cut.looptime"), "1");
}

TEST_F(TimerTest, AnErrorEndsTheStepAfterUpdatingTheFiringRecord) {
  Run(obj_, "later = 0; bad = obj:addSchedule(function() error('timer failed') end, 0, 1); "
            "obj:addSchedule(function() later = later + 1 end, 0, -1)");
  engine_.Step(0.1f);
  EXPECT_TRUE(Logged("timer failed"));
  // The count drops from 1 to 0 even though the function threw, so the failed timer is not
  // retried.
  EXPECT_EQ(Eval("bad.looptime"), "0");
  EXPECT_EQ(Eval("later"), "0");
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("later"), "1");
}

TEST_F(TimerTest, ATimerThatFailsAtEveryFiringDoesNotHoldTheOthersBack) {
  // The failing timer comes first; each step begins after it, so it fails last in every step.
  Run(obj_, "fails = 0; every = 0; thrice = 0; "
            "obj:addSchedule(function() fails = fails + 1; error('timer failed') end, 0, -1); "
            "obj:addSchedule(function() every = every + 1 end, 0, -1); "
            "obj:addSchedule(function() thrice = thrice + 1 end, 0.1, 3)");
  for (int i = 0; i < 6; ++i) engine_.Step(0.1f);
  EXPECT_EQ(Eval("fails"), "6");
  EXPECT_EQ(Eval("every"), "5");  // all but the first step, which the failure ended
  EXPECT_EQ(Eval("thrice"), "3");
  // Two failing timers take turns ending the step; the ones between and after them still run.
  auto* timers = obj_->GetComponent<TimerExtBehaviour>();
  // A zero count makes the next step discard the records unfired, the failing one included, so the
  // second scenario starts from an empty list.
  for (auto& r : timers->mTimers) r->looptime = 0;
  engine_.Step(0.1f);
  ASSERT_EQ(Count(), 0u);
  Run(obj_, "a = 0; b = 0; "
            "obj:addSchedule(function() error('first failed') end, 0, -1); "
            "obj:addSchedule(function() a = a + 1 end, 0, -1); "
            "obj:addSchedule(function() error('second failed') end, 0, -1); "
            "obj:addSchedule(function() b = b + 1 end, 0, -1)");
  // Step 1 ends at the first failure. Step 2 starts behind it, runs a and ends at the second
  // failure; step 3 runs b, then wraps round to the first failure. From there the last two
  // patterns alternate.
  for (int i = 0; i < 8; ++i) engine_.Step(0.1f);
  EXPECT_EQ(Eval("a"), "4");  // steps 2, 4, 6, 8
  EXPECT_EQ(Eval("b"), "3");  // steps 3, 5, 7
}

TEST_F(TimerTest, DestroyingTheObjectReleasesTheFunctionsAtTheTimerServicesNextUpdate) {
  // The release is handed to this service, so it must be alive when the object is destroyed.
  auto* manager = engine_.CreateGameObject("GameManager")->AddComponent<AppFramework::TimerManager>();
  (void)manager;
  // The global keeps the record readable once its component is gone. An interval of 5 cannot
  // elapse in a 0.1 step, so a nil func comes from the release and not from a firing.
  Run(obj_, "kept = obj:addSchedule(function() end, 5, -1)");
  engine::DestroyImmediate(obj_);
  EXPECT_EQ(Eval("kept.func ~= nil"), "true");  // not at once
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("kept.func"), "nil");
  // Without a live timer service nothing is scheduled, and a destroyed component with no
  // records schedules nothing either.
  engine::GameObject* other = engine_.CreateGameObject("other");
  Run(other, "kept2 = obj:addSchedule(function() end, 5, -1)");
  engine::DestroyImmediate(engine::GameObject::Find("GameManager"));
  engine::DestroyImmediate(other);
  engine_.Step(0.1f);
  EXPECT_EQ(Eval("kept2.func ~= nil"), "true");
}

TEST_F(TimerTest, TheDeferredReleaseIsHarmlessAfterTheStateClosed) {
  engine_.CreateGameObject("GameManager")->AddComponent<AppFramework::TimerManager>();
  Run(obj_, "obj:addSchedule(function() end, 5, -1)");
  engine::DestroyImmediate(obj_);
  // Closing the state between the destroy and the step leaves the queued release to run with no
  // Lua state behind it.
  state_.Dispose();
  engine_.Step(0.1f);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
