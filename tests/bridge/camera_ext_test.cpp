// The camera helpers: picking under a screen point with overlapping, distant and child
// colliders, and the point conversions called with three numbers.
#include "bridge/camera_ext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "bridge/bridge_support.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using engine::Vector3;

// A perspective camera at the origin looking along +z over a 200 x 100 screen; the screen's
// centre is (100, 50).
class CameraExtTest : public ::testing::Test {
 protected:
  // The resolution is process-wide, so the destructor restores it for the tests that follow. The
  // classes are bound before the camera is stored as the Lua global `cam`, which the chunks below
  // use.
  CameraExtTest() {
    engine::Screen::SetResolution(200, 100);
    camera = engine::CreateGameObject("Camera")->AddComponent<engine::Camera>();
    bridge_test::BindBridgeClasses(state);
    state.GetTable("_G").Set("cam", camera);
  }
  ~CameraExtTest() override { engine::Screen::ResetToDefaults(); }

  engine::GameObject* Box(const std::string& name, Vector3 position, engine::GameObject* parent = nullptr) {
    engine::GameObject* o = engine::CreateGameObject(name, parent);
    o->transform()->set_position(position);
    o->AddComponent<engine::BoxCollider>();
    return o;
  }
  std::string Run(const std::string& chunk) {
    auto results = state.DoString(chunk);
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }

  // Members are destroyed in reverse order, so the Lua state closes before the engine goes. The
  // camera pointer is borrowed and not deleted here.
  engine::Engine engine;
  luart::LuaState state;
  engine::Camera* camera;
};

// Both boxes lie on the ray through the screen's centre, at z = 5 and z = 10. A limit of 3 ends
// before the nearer one and a limit of 6 reaches it. The farther box is added first, so creation
// order cannot pass for nearness.
TEST_F(CameraExtTest, RayCastFindsTheNearestColliderUnderThePoint) {
  Vector3 centre{100, 50, 0};
  EXPECT_EQ(CameraExt::rayCast(*camera, centre), nullptr);  // nothing there yet
  Box("Far", {0, 0, 10});
  engine::GameObject* near = Box("Near", {0, 0, 5});
  EXPECT_EQ(CameraExt::rayCast(*camera, centre), near);      // overlapping on screen: the nearer
  EXPECT_EQ(CameraExt::rayCast(*camera, centre, 3), nullptr); // shorter than the way to it
  EXPECT_EQ(CameraExt::rayCast(*camera, centre, 6), near);
  EXPECT_EQ(CameraExt::rayCast(*camera, {0, 0, 0}), nullptr); // the lower left corner: off both
}

TEST_F(CameraExtTest, RayCastReturnsTheObjectCarryingTheColliderAndIgnores2D) {
  engine::GameObject* flat = engine::CreateGameObject("Flat");
  // The 2D collider lies at z = 2, on the same ray and nearer than the part at z = 4, and still is
  // not hit.
  flat->transform()->set_position({0, 0, 2});
  flat->AddComponent<engine::BoxCollider2D>();
  EXPECT_EQ(CameraExt::rayCast(*camera, {100, 50, 0}), nullptr);

  engine::GameObject* unit = engine::CreateGameObject("Unit");
  engine::GameObject* part = Box("Part", {0, 0, 4}, unit);
  EXPECT_EQ(CameraExt::rayCast(*camera, {100, 50, 0}), part);
  // The second call's limit of 1 is too short for the part at z = 4, so it gives nil and the text
  // ends in "nil".
  EXPECT_EQ(Run("return cam:rayCast(engine.Vector3.New(100, 50, 0)).name .. ' ' .. "
                "tostring(cam:rayCast(engine.Vector3.New(100, 50, 0), 1))"),
            "Part nil");
  EXPECT_EQ(Run("local ok, err = pcall(cam.rayCast, cam) return err"),
            "invalid arguments to method: engine.Camera.rayCast");
  EXPECT_EQ(Run("local ok, err = pcall(cam.rayCast, cam, 1, 2, 3) return err"),
            "invalid arguments to method: engine.Camera.rayCast");
}

TEST_F(CameraExtTest, APointThatIsNotFiniteFindsNothing) {
  // An orthographic view: the point moves the ray's origin, so a NaN point gives a NaN origin.
  camera->set_orthographic(true);
  camera->set_orthographicSize(5);
  engine::GameObject* box = Box("Box", {0, 0, 5});
  EXPECT_EQ(CameraExt::rayCast(*camera, {100, 50, 0}), box);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each coordinate is spoiled once by NaN and once by an infinity, and each point is tried with
  // the default distance and with a negative one.
  const Vector3 points[] = {{nan, 50, 0}, {100, nan, 0}, {inf, 50, 0}, {100, -inf, 0}};
  for (const Vector3& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(CameraExt::rayCast(*camera, p), nullptr);
    EXPECT_EQ(CameraExt::rayCast(*camera, p, -1), nullptr);
  }
  EXPECT_EQ(Run("return tostring(cam:rayCast(engine.Vector3.New(0/0, 50, 0)))"), "nil");
}

TEST_F(CameraExtTest, ConversionsTakeThreeNumbers) {
  // Moving the camera off the origin makes its position count in the conversions. The world point
  // (4, 5, 6) lies 9 in front of it, and going to the screen or viewport and back must return that
  // point. The screen's centre (100, 50) matches (0.5, 0.5) in the viewport, with z = 9 carried
  // through. `near` compares squared distances with 1e-6, so points may differ by up to 0.001.
  camera->transform()->set_position({1, 2, -3});
  EXPECT_EQ(Run(R"(
    local s = cam:WorldToScreenPointLua(4, 5, 6)
    local w = cam:ScreenToWorldPointLua(s.x, s.y, s.z)
    local v = cam:WorldToViewportPointLua(4, 5, 6)
    local back = cam:ViewportToWorldPointLua(v.x, v.y, v.z)
    local sv = cam:ScreenToViewportPointLua(100, 50, 9)
    local vs = cam:ViewportToScreenPointLua(0.5, 0.5, 9)
    local r = cam:ScreenPointToRayLua(100, 50, 0)
    local vr = cam:ViewportPointToRayLua(0.5, 0.5, 0)
    local function near(a, b) return (a - b).x ^ 2 + (a - b).y ^ 2 + (a - b).z ^ 2 < 1e-6 end
    return table.concat({ tostring(near(w, engine.Vector3.New(4, 5, 6))), tostring(near(back, w)),
      tostring(near(sv, engine.Vector3.New(0.5, 0.5, 9))), tostring(near(vs, engine.Vector3.New(100, 50, 9))),
      tostring(near(r.direction, engine.Vector3.New(0, 0, 1))), tostring(near(vr.direction, r.direction)),
      tostring(near(r:GetPoint(2), r.origin + r.direction * 2)) }, ","))"),
            "true,true,true,true,true,true,true");
}

}  // namespace
}  // namespace AppFramework
