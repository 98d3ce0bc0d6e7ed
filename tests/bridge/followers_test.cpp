/*
 * Drives the follower component through Lua chunks, steps the engine and checks the transforms and
 * callback counts that result. Each chunk runs with obj bound to a game object. A follow only
 * starts moving in a later Step, while the offset modes place the object during the script call
 * itself. The fixture shares one mover, one target that scripts reach through the Lua global
 * target, and two Lua counters raised by the follow callbacks, which the tests read back by name.
 */
#include "bridge/followers.h"

#include <gtest/gtest.h>

#include "bridge/bridge_support.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/game_object.h"

namespace {

using bridge_test::BridgeTest;
using engine::GameObject;
using engine::Vector3;
using Extends::PositionOffectExtBehaviour;
using Extends::PositionOffectType;

class FollowerTest : public BridgeTest {
 public:
  // Member initialisers run first, so the target exists and the Lua global names its transform by
  // now. The counters must be set before a callback runs, because adding 1 to nil is a Lua error.
  FollowerTest() {
    target_->transform()->set_position({10, 0, 0});
    state_.DoString("arrived = 0; lost = 0");
  }
  // The numbers are pasted into the chunk as text by std::to_string, which keeps six decimals:
  // 0.5f becomes 0.500000.
  void Follow(float speed, float arrive) {
    Run(self_, "obj:KeepPositionFollow(target, " + std::to_string(speed) + ", " + std::to_string(arrive) +
                   ", function() arrived = arrived + 1 end, function() lost = lost + 1 end)");
  }
  // std::stoi throws on text that does not begin with a number, so such a value ends the test
  // instead of reading as 0.
  int Global(const char* name) { return std::stoi(Eval(name)); }
  GameObject* self_ = engine_.CreateGameObject("self");
  GameObject* target_ = Target();

 private:
  GameObject* Target() {
    GameObject* t = engine_.CreateGameObject("target");
    Run(t, "target = obj.transform");
    return t;
  }
};

TEST_F(FollowerTest, FollowMovesAtItsSpeedOnScaledTimeAndReportsEachArrivingStep) {
  Follow(4, 0.5f);
  EXPECT_EQ(self_->transform()->position(), Vector3(0, 0, 0));  // no step at once
  engine_.Step(1);
  EXPECT_NEAR(self_->transform()->position().x, 4, 1e-5);
  EXPECT_EQ(Global("arrived"), 0);
  // At time scale 0 a step covers no distance: x stays 4, and the 6 units left exceed the arrival
  // distance of 0.5.
  engine_.set_timeScale(0);
  engine_.Step(1);
  EXPECT_NEAR(self_->transform()->position().x, 4, 1e-5);
  EXPECT_EQ(Global("arrived"), 0);
  engine_.set_timeScale(1);
  // This step goes from 4 to 8, still 2 short. The next travel of 4 is more than the 2 left, so it
  // stops at 10.
  engine_.Step(1);
  engine_.Step(1);  // passes the target: lands on it and arrives in the same step
  EXPECT_EQ(self_->transform()->position(), Vector3(10, 0, 0));
  EXPECT_EQ(Global("arrived"), 1);
  // The gap is 0.2, below 0.5, so the step counts as an arrival again although nothing moves.
  target_->transform()->set_position({10.2f, 0, 0});  // a moving target within reach
  engine_.Step(1);
  EXPECT_EQ(Global("arrived"), 2);
  EXPECT_EQ(self_->transform()->position(), Vector3(10, 0, 0));  // within the arrival distance: no move
  EXPECT_EQ(Global("lost"), 0);
}

TEST_F(FollowerTest, AFollowThatEndsWithinFloatRoundingOfTheTargetStillArrives) {
  // 30 steps of 0.1 toward x = 3 end a hair short in float; the next travel covers the rest.
  target_->transform()->set_position({3, 0, 0});
  Follow(6, 0);
  // At speed 6 a step covers 0.1, so 30 steps nominally cover the 3 units and the other 30 leave
  // room for the remainder. The arrival distance is 0, so only an exact landing counts.
  for (int i = 0; i < 60; ++i) engine_.Step(1.0f / 60);
  EXPECT_EQ(self_->transform()->position(), Vector3(3, 0, 0));
  // Only a lower bound, since steps taken after the landing may report an arrival too.
  EXPECT_GE(Global("arrived"), 1);
}

TEST_F(FollowerTest, ADestroyedOrMissingTargetIsLostOnceAndOnlyInFollow) {
  Follow(1, 0);
  engine_.Step(0.1f);
  // Destroyed while the follow is running. The first step after this reports the loss, and the
  // second shows that it is not reported again.
  engine::DestroyImmediate(target_);
  engine_.Step(0.1f);
  engine_.Step(0.1f);
  EXPECT_EQ(Global("lost"), 1);
  EXPECT_EQ(Global("arrived"), 0);
  auto* p = self_->GetComponent<PositionOffectExtBehaviour>();
  EXPECT_EQ(p->mOt, PositionOffectType::Null);

  // Missing from the start: nothing at once, lost at the next step.
  Run(self_, "obj:KeepPositionFollow(nil, 1, 0, nil, function() lost = lost + 10 end)");
  EXPECT_EQ(Global("lost"), 1);
  // The new callback adds 10, so 11 is the earlier 1 plus one call of the new callback; a call of
  // the old one would have added 1.
  engine_.Step(0.1f);
  EXPECT_EQ(Global("lost"), 11);
  // KeepPositionOffest with a missing target falls back at once, calling nothing.
  Run(self_, "obj:KeepPositionOffest(nil, 1, 0, 0)");
  EXPECT_EQ(p->mOt, PositionOffectType::Null);
  EXPECT_EQ(Global("lost"), 11);
}

TEST_F(FollowerTest, OffsetsSubtractInTheWorldAndAddThroughTheCameras) {
  // The offset is subtracted and applied without a step: 10 - 1 = 9.
  Run(self_, "obj:KeepPositionOffest(target, 1, 0, 0)");
  EXPECT_EQ(self_->transform()->position(), Vector3(9, 0, 0));
  GameObject* cam_object = engine_.CreateGameObject("cam");
  cam_object->transform()->set_position({0, 0, -20});
  Run(cam_object, "cam = obj:GetComponent('Camera') or nil");
  auto* cam = cam_object->AddComponent<engine::Camera>();
  (void)cam;
  // Looked up again because the first lookup ran before the camera was added. The next chunk
  // passes this global as both cameras.
  Run(cam_object, "cam = obj:GetComponent('Camera')");
  // With one camera on both sides the offset is added to the target's position: 10 + 1 = 11 and 0
  // + 2 = 2. The way through the camera is inexact, hence the tolerance.
  Run(self_, "obj:KeepScreenPositionOffest(target, cam, cam, 1, 2, 0)");
  Vector3 p = self_->transform()->position();
  EXPECT_NEAR(p.x, 11, 1e-3);
  EXPECT_NEAR(p.y, 2, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-3);
  // The target is still alive here, so losing the camera alone is enough to end the mode.
  engine::DestroyImmediate(cam_object);
  engine_.Step(0.1f);
  EXPECT_EQ(self_->GetComponent<PositionOffectExtBehaviour>()->mOt, PositionOffectType::Null);
}

TEST_F(FollowerTest, EveryRotationModeSetsItsTargetAndTurnsTheNamedAxis) {
  struct Case {
    const char* method;
    Vector3 axis;  // the own axis that must point along the direction
    float sign;
  } cases[] = {
      {"KeepRotationOffest_Forward", {0, 0, 1}, 1}, {"KeepRotationOffest_Back", {0, 0, 1}, -1},
      {"KeepRotationOffest_Up", {0, 1, 0}, 1},      {"KeepRotationOffest_Down", {0, 1, 0}, -1},
      {"KeepRotationOffest_Right", {1, 0, 0}, 1},   {"KeepRotationOffest_Left", {1, 0, 0}, -1},
  };
  // The followers stand at the origin, so the direction is (3, 4, 0) / 5 = (0.6, 0.8, 0). The Back
  // case expects the own z axis at (-0.6, -0.8, 0).
  target_->transform()->set_position({3, 4, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    GameObject* o = engine_.CreateGameObject(c.method);
    Run(o, std::string("obj:") + c.method + "(target)");
    engine_.Step(0.1f);
    Vector3 axis = o->transform()->rotation() * c.axis;
    Vector3 want = Vector3(3, 4, 0).normalized() * c.sign;
    EXPECT_NEAR(axis.x, want.x, 1e-4);
    EXPECT_NEAR(axis.y, want.y, 1e-4);
    EXPECT_NEAR(axis.z, want.z, 1e-4);
  }
  // World rotation copied across differently turned parents; local with true.
  GameObject* parent = engine_.CreateGameObject("parent");
  // Under a parent turned by 90 degrees the child's world and local rotations differ, so copying
  // the wrong one would show.
  parent->transform()->set_rotation(engine::Quaternion::Euler(0, 0, 90));
  GameObject* child = engine_.CreateGameObject("child", parent);
  target_->transform()->set_rotation(engine::Quaternion::Euler(0, 30, 0));
  Run(child, "obj:KeepRotationSame(target, false)");
  engine_.Step(0.1f);
  EXPECT_TRUE(child->transform()->rotation() == target_->transform()->rotation());
  Run(child, "obj:KeepRotationSame(target, true)");
  engine_.Step(0.1f);
  EXPECT_TRUE(child->transform()->localRotation() == target_->transform()->localRotation());
}

TEST_F(FollowerTest, TheLateFlagChosenBetweenThePassesRunsTheStepInBothOrNeither) {
  // A helper flips the flag after the ordinary pass of each frame.
  struct Flipper : engine::Component {
    PositionOffectExtBehaviour* p = nullptr;
    bool to = true;
    void Update() override { p->mRefresh_inLateUpdate = to; }
  };
  Run(self_, "obj:KeepScaleOffest(target, 0, 0, 0); obj:KeepPositionFollow(target, 1, 0, function() arrived = arrived + 1 end, nil)");
  auto* p = self_->GetComponent<PositionOffectExtBehaviour>();
  auto* flip = engine_.CreateGameObject("flip")->AddComponent<Flipper>();
  // Must be set before the first Step, because Update uses the pointer without a check.
  flip->p = p;
  engine_.Step(1);  // ordinary pass (flag false) and late pass (flag true): two moves
  EXPECT_NEAR(self_->transform()->position().x, 2, 1e-5);
  // The flag is still true from the last frame when the ordinary pass comes, and Flipper clears it
  // before the late pass.
  flip->to = false;
  engine_.Step(1);  // late at the ordinary pass's turn, then ordinary at the late's: neither
  EXPECT_NEAR(self_->transform()->position().x, 2, 1e-5);
}

TEST_F(FollowerTest, ScaleKeepsTheTargetsLocalScaleMinusTheOffset) {
  target_->transform()->set_localScale({3, 4, 5});
  Run(self_, "obj:KeepScaleOffest(target, 1, 1, 1)");
  EXPECT_EQ(self_->transform()->localScale(), Vector3(2, 3, 4));
  target_->transform()->set_localScale({1, 1, 1});
  // No script call is made here: the step itself picks up the new scale, 1 - 1 = 0 on each axis.
  engine_.Step(0.1f);
  EXPECT_EQ(self_->transform()->localScale(), Vector3(0, 0, 0));
  Run(self_, "obj:StopScaleAction()");
  target_->transform()->set_localScale({7, 7, 7});
  // If the action were still running, this step would set the scale to 7 - 1 = 6.
  engine_.Step(0.1f);
  EXPECT_EQ(self_->transform()->localScale(), Vector3(0, 0, 0));
}

}  // namespace
