// Transform helpers: Bezier values and paths against hand values, the Bezier tweens, the
// following tweens, keepTheSameTransform, and what scripts see (overloads by argument count,
// error texts, chaining the tween handle).
#include "scene/transform_extensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_lua_support.h"
#include "platform/engine/animation/tween.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace AppFramework {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using X = TransformExtensions;

// Compares axis by axis, so a failure names the axis that is off. The default tolerance suits
// results that went through rotations or several tween steps; the pure curve checks pass a tighter
// one.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

TEST(Bezier, ValuesAndPointsAtKnownT) {
  // The weights at t = 0.5 are 0.125, 0.375, 0.375 and 0.125, so the sum is 0 + 0.375 + 0.75 + 0.5
  // = 1.625.
  EXPECT_FLOAT_EQ(X::CubicBezierValue(0, 1, 2, 4, 0.5f), 1.625f);
  EXPECT_FLOAT_EQ(X::CubicBezierValue(3, 7, -2, 9, 0), 3);
  EXPECT_FLOAT_EQ(X::CubicBezierValue(3, 7, -2, 9, 1), 9);
  // Quadratic at t = 0.25: 0.5625 p0 + 0.375 p1 + 0.0625 p2.
  ExpectNear(X::BezierPoint(0.25f, {0, 0, 0}, {4, 8, 0}, {8, 0, 4}), {2, 3, 0.25f}, 1e-6f);
  // Cubic at t = 0.5: 0.125 p0 + 0.375 p1 + 0.375 p2 + 0.125 p3.
  ExpectNear(X::BezierPoint(0.5f, {0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 2}), {2, 3, 0.25f}, 1e-6f);
  Vector3 a{1, 2, 3}, b{-4, 0, 2}, c{7, 7, 7}, d{0, -1, 5};
  // Exact equality on purpose: at t = 0 and t = 1 the curve must give its end points without
  // rounding, even for arbitrary control points.
  EXPECT_EQ(X::BezierPoint(0, a, b, c), a);
  EXPECT_EQ(X::BezierPoint(1, a, b, c), c);
  EXPECT_EQ(X::BezierPoint(0, a, b, c, d), a);
  EXPECT_EQ(X::BezierPoint(1, a, b, c, d), d);
}

TEST(Bezier, PathsLeaveOutTheStartAndEndOnTheEnd) {
  Vector3 s{0, 0, 0}, c1{0, 4, 0}, c2{4, 4, 0}, e{4, 0, 2};
  // With one segment the path is just the end point, since the start is left out.
  auto one = X::BezierPath(s, c1, c2, e, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], e);
  auto four = X::BezierPath(s, c1, c2, e, 4);
  ASSERT_EQ(four.size(), 4u);
  // Entry k - 1 lies at t = k / 4. The first is therefore t = 0.25 and not the start, and four[1]
  // is the middle of the curve.
  for (int k = 1; k <= 4; ++k) ExpectNear(four[k - 1], X::BezierPoint(k / 4.0f, s, c1, c2, e), 1e-6f);
  ExpectNear(four[1], {2, 3, 0.25f}, 1e-6f);
  auto quadratic = X::BezierPath(s, c1, e, 2);
  ASSERT_EQ(quadratic.size(), 2u);
  ExpectNear(quadratic[0], X::BezierPoint(0.5f, s, c1, e), 1e-6f);
  // Zero segments are allowed and give no points; negative counts are refused.
  EXPECT_TRUE(X::BezierPath(s, c1, e, 0).empty());
  EXPECT_THROW(X::BezierPath(s, c1, e, -1), std::invalid_argument);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating it would give a wider type. Together with the largest int below, it checks that
  // extreme counts are refused before any sampling.
  EXPECT_THROW(X::BezierPath(s, c1, c2, e, -2147483647 - 1), std::invalid_argument);
  EXPECT_THROW(X::BezierPath(s, c1, c2, e, 2147483647), std::invalid_argument);
}

class BezierTweens : public ::testing::Test {
 protected:
  Transform* Make(const char* name, Vector3 at) {
    Transform* t = engine::CreateGameObject(name)->transform();
    t->set_position(at);
    return t;
  }
  // The free CreateGameObject used in Make needs a live engine, which this member provides for
  // each test. It shares its name with the namespace, but a name before :: is not looked up among
  // variables, so engine:: still means the namespace.
  engine::Engine engine;
};

// Twelve steps of 0.1 s run past the 1 s duration. The position is compared exactly in each of
// them, so even a small rounding drift in the start plus offset sum would fail.
TEST_F(BezierTweens, ZeroOffsetsStayPut) {
  Transform* t = Make("t", {1, 2, 3});
  auto tween = X::DoBezierBy(t, {}, {}, {}, 1);
  for (int i = 0; i < 12; ++i) {
    engine.Step(0.1f);
    EXPECT_EQ(t->position(), Vector3(1, 2, 3));
  }
  EXPECT_TRUE(tween->IsComplete());
}

// The To forms take world points and the By forms take offsets from the start. With the start at
// (1, 1, 0), the end (5, 1, 0) becomes (4, 0, 0) and the control point (2, 4, 0) becomes (1, 3,
// 0). The end comes before the control points here, unlike in BezierPoint, where it comes last.
TEST_F(BezierTweens, AbsoluteAndRelativeFormsGiveTheSameMotion) {
  Transform* a = Make("a", {1, 1, 0});
  Transform* b = Make("b", {1, 1, 0});
  Transform* c = Make("c", {1, 1, 0});
  Transform* d = Make("d", {1, 1, 0});
  X::DoBezierTo(a, {5, 1, 0}, {2, 4, 0}, {4, 4, 0}, 1)->SetEase(engine::Ease::InOutQuad);
  X::DoBezierBy(b, {4, 0, 0}, {1, 3, 0}, {3, 3, 0}, 1)->SetEase(engine::Ease::InOutQuad);
  // No ease is set on this pair, so both forms must also share the same default ease.
  X::DoBezierTo(c, {5, 1, 0}, {3, 5, 0}, 1);
  X::DoBezierBy(d, {4, 0, 0}, {2, 4, 0}, 1);
  for (int i = 0; i < 11; ++i) {
    engine.Step(0.1f);
    ExpectNear(a->position(), b->position(), 1e-5f);
    ExpectNear(c->position(), d->position(), 1e-5f);
  }
  EXPECT_EQ(a->position(), Vector3(5, 1, 0));
  ExpectNear(c->position(), {5, 1, 0}, 1e-6f);
}

TEST_F(BezierTweens, LocalFormsMoveTheLocalPosition) {
  Transform* parent = Make("parent", {10, 0, 0});
  parent->set_localScale({2, 2, 2});
  Transform* t = engine::CreateGameObject("t", parent->gameObject())->transform();
  // The linear ease makes the elapsed share equal to t, so half a second is t = 0.5 and the local
  // position is (0.5, 0.5, 0).
  X::DoLocalBezierTo(t, {1, 0, 0}, {0.5f, 1, 0}, 1)->SetEase(engine::Ease::Linear);
  engine.Step(0.5f);
  ExpectNear(t->localPosition(), X::BezierPoint(0.5f, {}, {0.5f, 1, 0}, {1, 0, 0}));
  engine.Step(0.5f);
  // The local end (1, 0, 0) under a parent at x = 10 with scale 2 is 10 + 2 * 1 = 12 in the world.
  // A tween that moved the world position would end at x = 1.
  ExpectNear(t->position(), {12, 0, 0});
}

TEST_F(BezierTweens, PathTweenGoesThroughTheSampledCurveFromWhereTheTransformIs) {
  Transform* t = Make("t", {0, 0, 0});
  Vector3 s{0, 0, 0}, e{4, 0, 0}, c1{0, 4, 0}, c2{4, 4, 0};
  // Eight segments put a sample at t = 4 / 8, the top of the curve, where y = 0.375 * 4 + 0.375 *
  // 4 = 3. With an odd number the straight pieces would cut the top off.
  auto tween = X::DoBezier(t, s, e, c1, c2, 8, 1, engine::PathType::Linear, engine::PathMode::Full3D, 3);
  tween->SetEase(engine::Ease::Linear);
  float highest = 0;
  for (int i = 0; i < 10; ++i) {
    engine.Step(0.1f);
    highest = std::max(highest, t->position().y);
  }
  EXPECT_NEAR(highest, 3, 0.1f);  // the curve's top is at y = 3
  EXPECT_EQ(t->position(), e);
  // The negative count is refused while the tween is being made, so the caller gets the exception
  // and not a later step.
  EXPECT_THROW(X::DoBezier(t, s, e, c1, -1, 1, engine::PathType::Linear, engine::PathMode::Full3D, 10),
               std::invalid_argument);
  // Zero segments: an empty path that completes without moving.
  t->set_position({9, 9, 9});
  int completions = 0;
  X::DoLocalBezier(t, s, e, c1, 0, 0.5f, engine::PathType::CatmullRom, engine::PathMode::Ignore, 10)
      ->OnComplete([&] { ++completions; });
  // Three steps of 0.25 s pass the 0.5 s duration, which leaves room for a wrong second completion
  // to show.
  engine.Run(3, 0.25f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(t->position(), Vector3(9, 9, 9));
}

// The goal rises by 0.5 before each step and ends at (10, 5, 0). A tween that read its target just
// once at the start would end at y = 0. Moving the goal before the step matters, because the last
// update has to see its final position.
TEST_F(BezierTweens, ToTransformEndsExactlyOnAMovingTarget) {
  Transform* t = Make("t", {0, 0, 0});
  Transform* goal = Make("goal", {10, 0, 0});
  X::DoBezierToTransform(t, goal, {0, 5, 0}, {10, 5, 0}, 1);
  Transform* t2 = Make("t2", {0, 0, 0});
  X::DoMoveToTransform(t2, goal, 1)->SetEase(engine::Ease::Linear);
  for (int i = 0; i < 10; ++i) {
    goal->set_position(goal->position() + Vector3{0, 0.5f, 0});
    engine.Step(0.1f);
  }
  EXPECT_EQ(t->position(), goal->position());
  EXPECT_EQ(t2->position(), goal->position());
}

TEST_F(BezierTweens, ToTransformWhoseEndGoesAwayIsCompletedWhereItStands) {
  Transform* t = Make("t", {0, 0, 0});
  Transform* goal = Make("goal", {10, 0, 0});
  int completions = 0;
  auto tween = X::DoBezierToTransform(t, goal, {5, 5, 0}, 1);
  tween->OnComplete([&] { ++completions; });
  // Far enough for the transform to have left its start, so that stopping where it is differs from
  // both jumping back and jumping to the goal.
  engine.Step(0.3f);
  Vector3 there = t->position();
  EXPECT_NE(there, Vector3(0, 0, 0));
  // Removed at once, so the very next update already finds the end missing. The tween then
  // completes without placing the transform on the goal's last position.
  engine::DestroyImmediate(goal->gameObject());
  engine.Step(0.1f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween->IsActive());
  EXPECT_EQ(t->position(), there);
  // Missing from the start: killed with completion at the first update, nothing moves.
  auto straight = X::DoMoveToTransform(t, nullptr, 1);
  // The callback can still be attached here, because a missing end is noticed at the first update
  // and not in the call that makes the tween.
  straight->OnComplete([&] { ++completions; });
  engine.Step(0.1f);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(t->position(), there);
}

// The frame's rotation and uneven scale make local and world values differ: local (1, 1, 0) is
// scaled to (2, 1, 0), turned by 90 degrees to (-1, 2, 0) and moved to (2, 2, 0). Copying the
// local values would therefore fail.
TEST_F(BezierTweens, KeepTheSameTransform) {
  Transform* frame = Make("frame", {3, 0, 0});
  frame->set_rotation(Quaternion::Euler(0, 0, 90));
  frame->set_localScale({2, 1, 1});
  Transform* other = engine::CreateGameObject("other", frame->gameObject())->transform();
  other->set_localPosition({1, 1, 0});
  other->set_localRotation(Quaternion::Euler(0, 30, 0));
  Transform* parent = Make("parent", {-5, 2, 1});
  parent->set_rotation(Quaternion::Euler(10, 0, 0));
  Transform* t = Make("t", {0, 0, 0});

  X::keepTheSameTransform(t, other, parent);
  EXPECT_EQ(t->parent(), parent);
  ExpectNear(t->position(), other->position());
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_GT(std::fabs(Quaternion::Dot(t->rotation(), other->rotation())), 1 - 1e-5f);

  // Without a parent argument the transform is taken out of its old parent and put at the top
  // level, still at the same world place.
  X::keepTheSameTransform(t, other);
  EXPECT_EQ(t->parent(), nullptr);
  ExpectNear(t->position(), other->position());
  EXPECT_THROW(X::keepTheSameTransform(t, nullptr), std::invalid_argument);
}

// ---- what scripts see ----

class TransformScripts : public lua_test::LuaStateTest {
 protected:
  TransformScripts() : LuaStateTest(&lua_test::BindSceneClasses) {}
  void SetUp() override {
    LuaStateTest::SetUp();
    StartState();
    // The object must exist before the script line below, which looks it up by name and keeps its
    // transform in the global used by the tests.
    mover_ = engine_.CreateGameObject("mover");
    Run("mover = engine.GameObject.Find('mover').transform");
  }
  engine::GameObject* mover_ = nullptr;
};

TEST_F(TransformScripts, OverloadsByArgumentCountAndTheErrorForOtherCounts) {
  // Short globals that the call strings below rely on; they stay defined for the later Eval and
  // ErrorOf calls of this test.
  Run("V = engine.Vector3.New; P = engine.PathType.Linear; M = engine.PathMode.Full3D");
  // Every form that exists returns a tween handle.
  const char* ok[] = {
      "mover:DoBezier(V(0,0,0), V(1,0,0), V(0,1,0), V(1,1,0), 4, 1, P, M, 10)",
      "mover:DoBezier(V(0,0,0), V(1,0,0), V(0,1,0), 4, 1, P, M, 10)",
      "mover:DoLocalBezier(V(0,0,0), V(1,0,0), V(0,1,0), V(1,1,0), 4, 1, P, M, 10)",
      "mover:DoLocalBezier(V(0,0,0), V(1,0,0), V(0,1,0), 4, 1, P, M, 10)",
      "mover:DoBezierBy(V(1,0,0), V(0,1,0), V(1,1,0), 1)",
      "mover:DoBezierBy(V(1,0,0), V(0,1,0), 1)",
      "mover:DoLocalBezierBy(V(1,0,0), V(0,1,0), V(1,1,0), 1)",
      "mover:DoLocalBezierBy(V(1,0,0), V(0,1,0), 1)",
      "mover:DoBezierTo(V(1,0,0), V(0,1,0), V(1,1,0), 1)",
      "mover:DoBezierTo(V(1,0,0), V(0,1,0), 1)",
      "mover:DoLocalBezierTo(V(1,0,0), V(0,1,0), V(1,1,0), 1)",
      "mover:DoLocalBezierTo(V(1,0,0), V(0,1,0), 1)",
      "mover:DoBezierToTransform(mover, V(0,1,0), V(1,1,0), 1)",
      "mover:DoBezierToTransform(mover, V(0,1,0), 1)",
      "mover:DoMoveToTransform(mover, 1)",
  };
  for (const char* call : ok) {
    SCOPED_TRACE(call);
    // A wrong count raises an error instead of giving a handle, so "true" shows that the overload
    // was found and that its result can be chained. No step runs in between, so the new tween is
    // still active.
    EXPECT_EQ(Eval(std::string(call) + ":IsActive()"), "true");
  }
  struct Bad {
    const char* method;
    const char* args;
  };
  // Most of these counts lie just outside an accepted range. DoBezier takes 8 or 9 arguments after
  // the colon, so 7 and 10 are tried; DoBezierBy takes 3 or 4, so 2 and 5 are tried.
  const Bad bad[] = {
      {"DoBezier", "V(0,0,0), V(1,0,0), V(0,1,0), 4, 1, P, M"},
      {"DoBezier", "V(0,0,0), V(1,0,0), V(0,1,0), V(1,1,0), 4, 1, P, M, 10, 10"},
      {"DoLocalBezier", "V(0,0,0)"},
      {"DoBezierBy", "V(1,0,0), 1"},
      {"DoBezierBy", "V(1,0,0), V(0,1,0), V(1,1,0), 1, 2"},
      {"DoLocalBezierBy", ""},
      {"DoBezierTo", "V(1,0,0)"},
      {"DoLocalBezierTo", "V(1,0,0), V(0,1,0), V(1,1,0), V(1,1,0), 1"},
      {"DoBezierToTransform", "mover, 1"},
      {"DoMoveToTransform", "mover"},
      {"setPosition", "1, 2"},
      {"setLocalRotationEulerAngles", "1"},
      {"TransformPointLua", "1, 2"},
      {"keepTheSameTransform", ""},
      {"keepTheSameTransform", "mover, mover, mover, mover"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.method);
    EXPECT_EQ(ErrorOf(std::string("mover:") + b.method + "(" + b.args + ")"),
              std::string("invalid arguments to method: engine.Transform.") + b.method);
  }
  // Here the count is right and the value is wrong, so the exception of the C++ helper has to
  // arrive in the script as an error with its own text.
  EXPECT_NE(ErrorOf("mover:DoBezier(V(0,0,0), V(1,0,0), V(0,1,0), -1, 1, P, M, 10)").find("negative"),
            std::string::npos);
}

TEST_F(TransformScripts, ComponentsEulerAnglesAndConversions) {
  Run("mover:setPosition(1, 2, 3); mover:setRotationEulerAngles(30, 0, 0)");
  EXPECT_EQ(Eval("mover:getPositionX() .. ',' .. mover:getPositionY() .. ',' .. mover:getPositionZ()"), "1,2,3");
  // Adding 0.5 before the floor rounds to the nearest thousandth of a degree, so the float noise
  // of the conversion to Euler angles does not reach the compared text.
  EXPECT_EQ(Eval("math.floor(mover:getRotationEulerAnglesX() * 1000 + 0.5)"), "30000");
  engine::GameObject* parent = engine_.CreateGameObject("parent");
  parent->transform()->set_position({10, 0, 0});
  parent->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
  parent->transform()->set_localScale({2, 1, 3});
  // The false keeps the local values instead of the world place. The next line sets the local
  // position and rotation, so the world values below follow from the parent alone.
  mover_->transform()->SetParent(parent->transform(), false);
  Run("mover:setLocalPosition(0, 0, 1); mover:setLocalRotationEulerAngles(0, 45, 0)");
  EXPECT_EQ(Eval("mover:getLocalPositionZ()"), "1");
  EXPECT_EQ(Eval("math.floor(mover:getLocalRotationEulerAnglesY() + 0.5)"), "45");
  // Both turns are around y, so they add up: 90 + 45 = 135.
  EXPECT_EQ(Eval("math.floor(mover:getRotationEulerAnglesY() + 0.5)"), "135");
  EXPECT_EQ(Eval("math.floor(mover:getPositionX() + 0.5)"), "13");  // local z * 3 along world x
  // A point takes part in translation, rotation and scale, so getting (1, 2, 3) back checks that
  // the inverse undoes all three in the right order.
  Run("p = mover:TransformPointLua(1, 2, 3); q = mover:InverseTransformPointLua(p.x, p.y, p.z)");
  EXPECT_EQ(Eval("string.format('%.3f %.3f %.3f', q.x, q.y, q.z)"), "1.000 2.000 3.000");
  Run("v = mover:TransformVectorLua(0, 0, 1); d = mover:TransformDirectionLua(0, 0, 1)");
  // The vector turns 45 degrees, then the parent's scale (2, 1, 3) stretches it: sqrt(6.5).
  EXPECT_EQ(Eval("string.format('%.3f %.3f', math.sqrt(v.x^2 + v.y^2 + v.z^2), math.sqrt(d.x^2 + d.y^2 + d.z^2))"),
            "2.550 1.000");
  // Vectors and directions have separate inverses: the first must undo the scale as well, the
  // second the rotation alone. Both bring z back to 1.
  Run("w = mover:InverseTransformVectorLua(v.x, v.y, v.z); e = mover:InverseTransformDirectionLua(d.x, d.y, d.z)");
  EXPECT_EQ(Eval("string.format('%.3f %.3f', w.z, e.z)"), "1.000 1.000");
}

// The callback kills its own tween with completion while that tween is completing, which must not
// call it a second time. The global it uses is assigned when the chain returns, and that is before
// any step can run the callback.
TEST_F(TransformScripts, TheTweenHandleChainsAndCallsBackOnce) {
  Run(R"(
    done = 0
    mover:setPosition(0, 0, 0)
    tween = mover:DoBezierTo(engine.Vector3.New(2, 0, 0), engine.Vector3.New(1, 2, 0), 0.5)
      :SetEase(engine.Ease.Linear):SetDelay(0.2):SetSnapping(false):SetTarget(mover)
      :OnComplete(function() done = done + 1; tween:Kill(true) end)
  )");
  engine_.Step(0.2f);
  EXPECT_EQ(Eval("mover:getPositionX()"), "0");
  // The delay is used up, and 0.25 s is half of the 0.5 s duration. At t = 0.5 the curve gives x =
  // 0.5 * 1 + 0.25 * 2 = 1.
  engine_.Step(0.25f);
  EXPECT_EQ(Eval("mover:getPositionX()"), "1");
  engine_.Run(3, 0.2f);
  EXPECT_EQ(Eval("done"), "1");
  EXPECT_EQ(Eval("mover:getPositionX()"), "2");
  EXPECT_EQ(Eval("tween:IsComplete()"), "true");
  Run("t2 = mover:DoBezierBy(engine.Vector3.New(5, 0, 0), engine.Vector3.New(1, 0, 0), 1)");
  // No target was set on this second tween, so being found by the transform shows that the helper
  // sets it. The count is 1 because the finished first tween is no longer counted.
  EXPECT_EQ(Eval("engine.Tween.KillTarget(mover)"), "1");
  EXPECT_EQ(Eval("t2:IsActive()"), "false");
  // Joins the two enum values as text, 1 and 2, so a single comparison checks both numbers that
  // scripts see.
  EXPECT_EQ(Eval("engine.PathType.CatmullRom .. engine.PathMode.TopDown2D"), "12");
}

}  // namespace
}  // namespace AppFramework
