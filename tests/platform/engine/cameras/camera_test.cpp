/*
 * Checks conversions between world, viewport and screen points for orthographic and perspective
 * cameras, and how the main camera is chosen. The fixture fixes the screen at 200 by 100, from
 * which the expected pixel values follow, and restores the defaults afterwards. Cameras are
 * components on objects of the fixture's own engine.
 */
#include "platform/engine/cameras/camera.h"

#include <gtest/gtest.h>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"

namespace {

using namespace engine;

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() { Screen::SetResolution(200, 100); }
  ~CameraTest() override { Screen::ResetToDefaults(); }
  Camera* Make(bool ortho) {
    GameObject* o = engine_.CreateGameObject("cam");
    auto* c = o->AddComponent<Camera>();
    c->set_orthographic(ortho);
    return c;
  }
  Engine engine_;
};

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(CameraTest, OrthographicConversionsFollowSizeAndAspect) {
  Camera* c = Make(true);
  c->set_orthographicSize(5);
  EXPECT_FLOAT_EQ(c->aspect(), 2);
  // Size 5 is half the view height, and aspect 2 makes the half width 10. So (10, 5) is the top
  // right corner, and z carries the depth.
  ExpectNear(c->WorldToViewportPoint({10, 5, 3}), {1, 1, 3});
  ExpectNear(c->WorldToScreenPoint({0, 0, 3}), {100, 50, 3});
  // Pixel (200, 0) is the bottom right corner, hence x 10 and y -5. The given z of 7 is the depth
  // to place the point at.
  ExpectNear(c->ScreenToWorldPoint({200, 0, 7}), {10, -5, 7});
  // The right half of the screen spans pixels 100 to 200, so the centre of the view moves to x
  // 150.
  c->set_rect({0.5f, 0, 0.5f, 1});
  ExpectNear(c->WorldToScreenPoint({0, 0, 1}), {150, 50, 1});
}

TEST_F(CameraTest, PerspectiveConversionsRoundTripThroughAMovedAndTurnedCamera) {
  Camera* c = Make(false);
  c->set_fieldOfView(90);
  c->transform()->set_position({1, 2, 3});
  c->transform()->set_rotation(Quaternion::Euler(0, 90, 0));  // looks along +x
  Vector3 p{11, 2, 3};  // 10 in front of it
  Vector3 s = c->WorldToScreenPoint(p);
  ExpectNear(s, {100, 50, 10});
  // At depth 10 with a 90 degree field, the top edge is 10 up.
  ExpectNear(c->ViewportToWorldPoint({0.5f, 1, 10}), {11, 12, 3});
  // Both points lie in front of the camera, at depths 4 and 19, and off its axis, so an error in
  // depth scaling would show.
  for (Vector3 q : {Vector3{5, -1, 7}, Vector3{20, 4, -2}}) ExpectNear(c->ScreenToWorldPoint(c->WorldToScreenPoint(q)), q);
  Ray r = c->ScreenPointToRay({100, 50, 0});
  ExpectNear(r.direction, {1, 0, 0});
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = Make(false);
  Camera* b = Make(false);
  b->gameObject()->set_tag("MainCamera");
  EXPECT_EQ(Camera::main(), b);
  b->set_enabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Disabling b removes it from this list as well, while the untagged a stays listed but never
  // becomes main.
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{a});
}

}  // namespace
