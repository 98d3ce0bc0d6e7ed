// Tweens: timing on game time, eases, delays, paths, jumps, kills and their completion, and
// targets that go away.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/animation/tween.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace {

using engine::Ease;
using engine::Tweens;
using engine::Vector3;

// Each axis is compared on its own with a non-fatal check, so a wrong vector reports all of its
// bad components in one run, labelled by axis.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// GoogleTest builds a new fixture object for each test, so no tween carries over from one test to
// the next. The engine has to be alive before a tween is made: Tweens::To throws without one, as
// the last test shows.
class Tweening : public ::testing::Test {
 protected:
  engine::Engine engine;
};

TEST_F(Tweening, FloatTweenRunsOnGameTimeAndEndsExactlyOnce) {
  float value = 2;
  int completions = 0;
  auto t = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10, 1.0f);
  t->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  // A quarter of the way from 2 to 10 is 2 + 8 * 0.25 = 4.
  engine.Step(0.25f);
  EXPECT_NEAR(value, 4, 1e-5f);  // read its start (2) when it started
  // With the scale at 0, five steps of 0.25 would be enough to finish a one-second tween on
  // unscaled time, so an unchanged value proves that game time drives it.
  engine.set_timeScale(0);
  engine.Run(5, 0.25f);
  EXPECT_NEAR(value, 4, 1e-5f);
  engine.set_timeScale(1);
  engine.Run(2, 0.25f);
  EXPECT_NEAR(value, 8, 1e-5f);
  EXPECT_TRUE(t->IsActive());
  // 0.75 s have been played, so this step runs to 1.05 s, past the end. The exact comparison below
  // requires the value to be clamped to 10, not extrapolated to 10.4.
  engine.Step(0.3f);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_FALSE(t->IsActive());
  // Neither further frames nor a completing kill may report the end of a finished tween again.
  engine.Run(3, 0.25f);
  t->Kill(true);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(Tweening, DelaySnappingAndDefaultEase) {
  float value = 0;
  auto t = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10, 1.0f);
  t->SetDelay(0.5f).SetSnapping(true);
  engine.Step(0.5f);  // the delay ends exactly: no progress yet
  EXPECT_EQ(value, 0);
  // One second has passed, of which the first half was delay, so the tween stands at half its
  // duration. OutQuad gives 0.75 there.
  engine.Step(0.5f);
  EXPECT_EQ(value, std::round(10 * engine::Evaluate(Ease::OutQuad, 0.5f)));  // 7.5 rounds to 8
  EXPECT_EQ(engine::Evaluate(Ease::Unset, 0.5f), engine::Evaluate(Ease::OutQuad, 0.5f));
}

TEST_F(Tweening, EasesStartAtZeroAndEndAtOne) {
  // Eases are walked by number, and the trace prints the number that failed. An ease numbered
  // above 31 is not covered until this bound is raised.
  for (int e = 0; e <= 31; ++e) {
    SCOPED_TRACE(e);
    EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 0), 0, 1e-5f);
    EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 1), 1, 1e-5f);
  }
  EXPECT_GT(engine::Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

TEST_F(Tweening, KillWithCompletionFromInsideTheSetterAppliesTheEndOnce) {
  std::vector<float> writes;
  int completions = 0;
  // Declared before the tween exists so that the setter can reach it. The closures capture it by
  // reference and therefore do not own the tween that holds them.
  std::shared_ptr<engine::Tween> t;
  t = Tweens::To([] { return 0.0f; },
                 [&](float v) {
                   writes.push_back(v);
                   t->Kill(true);  // again and again, also from the completing write
                   t->Kill(false);
                 },
                 1, 1.0f);
  t->SetEase(Ease::Linear).OnComplete([&] {
    ++completions;
    t->Kill(true);
  });
  engine.Step(0.5f);
  // The step writes 0.5, the kill inside that write applies the end value 1, and the kills made
  // during that second write add nothing.
  EXPECT_EQ(writes, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(completions, 1);
  engine.Run(2);
  EXPECT_EQ(writes.size(), 2u);
  t.reset();
}

TEST_F(Tweening, KillWithoutCompletionAndByTarget) {
  engine::GameObject* a = engine::CreateGameObject("a");
  engine::GameObject* b = engine::CreateGameObject("b");
  float x = 0, y = 0;
  int completions = 0;
  auto ta = Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1, 1);
  ta->SetTarget(a->transform()).OnComplete([&] { ++completions; });
  auto tb = Tweens::To([&] { return y; }, [&](float v) { y = v; }, 1, 1);
  tb->SetTarget(b).OnComplete([&] { ++completions; });
  // No SetTarget here: a path tween takes the transform it moves as its target, which is why the
  // kill by transform below counts two.
  auto path = Tweens::DoPath(a->transform(), {{1, 0, 0}}, 1);
  EXPECT_EQ(Tweens::Kill(a, true), 0);  // the tweens' target is the transform, not the object
  EXPECT_EQ(Tweens::Kill(a->transform(), true), 2);
  // Completing by kill applies the end values at once, without a frame in between. The count stays
  // at 1 because the path has no handler and tb belongs to another target.
  EXPECT_EQ(x, 1);
  ExpectNear(a->transform()->position(), {1, 0, 0});
  EXPECT_EQ(completions, 1);
  // Kill defaults to no completion, so y keeps its start value, and the later kill by target finds
  // nothing left to count.
  tb->Kill();
  engine.Step(1);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::Kill(b), 0);
}

TEST_F(Tweening, ADestroyedTargetIsNeverWrittenAndNotCompleted) {
  engine::GameObject* mover = engine::CreateGameObject("mover");
  int writes = 0, completions = 0;
  auto t = Tweens::To([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1);
  t->SetTarget(mover->transform()).OnComplete([&] { ++completions; });
  auto path = Tweens::DoPath(mover->transform(), {{5, 0, 0}}, 1);
  path->OnComplete([&] { ++completions; });
  engine.Step(0.25f);
  EXPECT_EQ(writes, 1);
  // From here on the path's transform is gone. Both the next frame and an explicit completing kill
  // must notice that before writing or calling OnComplete.
  engine::DestroyImmediate(mover);
  engine.Step(0.25f);
  t->Kill(true);
  path->Kill(true);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(path->IsComplete());
}

TEST_F(Tweening, LinearPathMovesAtConstantSpeedFromWhereTheTransformIs) {
  engine::Transform* t = engine::CreateGameObject("t")->transform();
  t->set_position({0, 0, 0});
  // The current position is the implicit first point, so the path is 3 + 1 = 4 units long and
  // takes 4 s, one unit per second. After 3 s it is at the corner, after 3.5 s halfway up the
  // second leg.
  auto tween = Tweens::DoPath(t, {{3, 0, 0}, {3, 1, 0}}, 4, engine::PathType::Linear);
  tween->SetEase(Ease::Linear);
  engine.Step(1);
  ExpectNear(t->position(), {1, 0, 0});
  engine.Step(2);
  ExpectNear(t->position(), {3, 0, 0});
  engine.Step(0.5f);
  ExpectNear(t->position(), {3, 0.5f, 0});
  engine.Step(0.5f);
  EXPECT_EQ(t->position(), Vector3(3, 1, 0));
}

TEST_F(Tweening, CatmullRomPathPassesThroughItsPointsAndLocalPathsStayLocal) {
  engine::GameObject* parent = engine::CreateGameObject("parent");
  // The offset keeps local and world positions apart: a path wrongly applied in world space could
  // not end at local (3, 1, 0) and world (103, 1, 0).
  parent->transform()->set_position({100, 0, 0});
  engine::Transform* t = engine::CreateGameObject("t", parent)->transform();
  std::vector<Vector3> points{{1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  auto tween = Tweens::DoLocalPath(t, points, 1, engine::PathType::CatmullRom, engine::PathMode::TopDown2D, 10);
  tween->SetEase(Ease::Linear);
  float closest = 1e9f;
  for (int i = 0; i < 100; ++i) {
    engine.Step(0.01f);
    // The moment at which the curve meets the middle point is not assumed. The smallest distance
    // over all samples is kept instead, and the steps are short enough for one to land close by.
    closest = std::min(closest, Vector3::Distance(t->localPosition(), {2, 0, 0}));
    EXPECT_NEAR(t->localPosition().z, 0, 1e-5f);
  }
  EXPECT_LT(closest, 0.05f);  // went through the middle point
  EXPECT_EQ(t->localPosition(), Vector3(3, 1, 0));
  ExpectNear(t->position(), {103, 1, 0});
}

TEST_F(Tweening, AnEmptyPathCompletesWithoutMoving) {
  engine::Transform* t = engine::CreateGameObject("t")->transform();
  t->set_position({4, 5, 6});
  int completions = 0;
  // The two steps below add up to 0.6 s, just past the duration, so completion still happens
  // although there is nowhere to go.
  auto tween = Tweens::DoPath(t, {}, 0.5f);
  tween->OnComplete([&] { ++completions; });
  engine.Run(2, 0.3f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(t->position(), Vector3(4, 5, 6));
}

TEST_F(Tweening, JumpArrivesOnTheEndAndRisesBetween) {
  engine::Transform* t = engine::CreateGameObject("t")->transform();
  // Two jumps share the one second, 0.5 s each, while x runs evenly to 4. At 0.25 s x is 1 and the
  // height is 2; at 0.5 s the first jump has landed at x = 2.
  auto tween = Tweens::DoJump(t, {4, 0, 0}, 2, 2, 1);
  tween->SetEase(Ease::Linear);
  engine.Step(0.25f);  // the top of the first jump
  ExpectNear(t->position(), {1, 2, 0});
  engine.Step(0.25f);
  ExpectNear(t->position(), {2, 0, 0});
  engine.Step(0.5f);
  EXPECT_EQ(t->position(), Vector3(4, 0, 0));
  EXPECT_FALSE(tween->IsActive());
}

TEST_F(Tweening, FailingSetterIsLoggedAndKillsTheTween) {
  engine::LogCapture log;
  int completions = 0;
  auto t = Tweens::To([] { return 0.0f; }, [](float) { throw std::runtime_error("broken setter"); }, 1, 1);
  t->OnComplete([&] { ++completions; });
  // The steps add up to 1.5 s, longer than the duration. Had the tween survived the exception, it
  // would have completed and been counted.
  engine.Run(3, 0.5f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "broken setter"));
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(completions, 0);
}

TEST_F(Tweening, TweensMadeDuringTheUpdateStartNextFrameAndZeroDurationEndsAtOnce) {
  float v = 0;
  std::shared_ptr<engine::Tween> second;
  auto first = Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0);
  // The second tween is born while the first completes, inside the update. It also has zero
  // duration, so if it joined the running update v would already be 5 after the first step.
  first->OnComplete([&] { second = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 5, 0); });
  engine.Step(0.1f);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->IsActive());
  EXPECT_EQ(v, 0);
  engine.Step(0.1f);
  EXPECT_EQ(v, 5);
}

// A plain test without the fixture, because the fixture's engine would stay alive to the end and
// the last check needs a moment with no engine at all.
TEST(TweenEngine, ShutdownDropsLiveTweensWithoutCompleting) {
  int completions = 0;
  std::shared_ptr<engine::Tween> t;
  {
    engine::Engine e;
    t = Tweens::To([] { return 0.0f; }, [](float) {}, 1, 10);
    t->OnComplete([&] { ++completions; });
    e.Step(0.1f);
  }
  // The shared pointer outlives the engine, so the handle stays valid to ask, but the tween behind
  // it is inactive and a completing kill no longer calls the handler.
  EXPECT_FALSE(t->IsActive());
  t->Kill(true);
  EXPECT_EQ(completions, 0);
  EXPECT_THROW(Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1), std::logic_error);
}

}  // namespace
