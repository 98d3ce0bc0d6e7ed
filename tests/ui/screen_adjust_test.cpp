// Camera fitting: ScreenAdjust's sizes on real screen shapes and its targets (virtual camera,
// camera, both, neither), HorizontalFOVLock's table and
// its missing camera, and ScreenAdjust from Lua.
#include "ui/screen_adjust.h"

#include <gtest/gtest.h>

#include "platform/engine/builtin_components.h"
#include "platform/engine/objects/scene_reader.h"
#include "resources/resources_lua_support.h"
#include "ui/screen_adjust_lua.h"
#include "ui/ui_classes.h"
#include "ui/ui_rect_accessors_lua.h"
#include "platform/engine/base/log.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/cameras/virtual_camera.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Screen;
using engine::VirtualCamera;

// Gives each test an engine and a log capture, and puts the screen size back afterwards because
// Screen holds it statically for the whole process.
class CameraFitting : public ::testing::Test {
 protected:
  ~CameraFitting() override { Screen::SetResolution(saved_w_, saved_h_); }
  // Read while the fixture is being built, before a test body can change the resolution.
  int saved_w_ = Screen::width(), saved_h_ = Screen::height();
  engine::Engine engine_;
  engine::LogCapture log_;
};

TEST_F(CameraFitting, SizesOnScreenShapes) {
  struct Case {
    int w, h;
    // True keeps the design width: size = 7.2 / (w / h) / 2, so 1080x2340 gives 7.2 / 0.4615 / 2 =
    // 7.8. False keeps the design height, and the screen's shape drops out.
    bool adjustwidth;
    float expected;
  } cases[] = {
      {1080, 1920, true, 6.4f},             // 7.2 / 0.5625 * 0.5
      {1080, 2340, true, 7.8f},             // more height shows, the width stays 7.2
      {1920, 1080, true, 2.025f},           // landscape
      {1080, 1920, false, 6.4f},            // 12.8 * 0.5 on every screen
      {1080, 2340, false, 6.4f},
  };
  for (const Case& c : cases) {
    Screen::SetResolution(c.w, c.h);
    GameObject* go = engine::CreateGameObject("cam");
    Camera* camera = go->AddComponent<Camera>();
    auto* fit = go->AddComponent<ScreenAdjust>();  // fits on waking, keeping the width
    // Keeping the width is the component's default, so only those rows can be checked before the
    // field is set.
    if (c.adjustwidth) {
      EXPECT_NEAR(camera->orthographicSize(), c.expected, 1e-4f) << c.w << "x" << c.h;
    }
    fit->adjustwidth = c.adjustwidth;
    // Needed after the field is written: the fit made on waking used the default, and setting the
    // field does not repeat it.
    fit->adjust();
    EXPECT_NEAR(camera->orthographicSize(), c.expected, 1e-4f) << c.w << "x" << c.h << " " << c.adjustwidth;
    engine_.DestroyImmediate(go);
  }
}

TEST_F(CameraFitting, EachPresentCameraGetsTheSize) {
  Screen::SetResolution(1080, 1920);
  GameObject* both = engine::CreateGameObject("both");
  auto* v = both->AddComponent<VirtualCamera>();
  auto* c = both->AddComponent<Camera>();
  // Added last because it fits as it wakes: the cameras must already be on the object to receive
  // the size.
  both->AddComponent<ScreenAdjust>();
  EXPECT_FLOAT_EQ(v->m_Lens.OrthographicSize, 6.4f);
  EXPECT_FLOAT_EQ(c->orthographicSize(), 6.4f);

  GameObject* only_virtual = engine::CreateGameObject("virtual");
  auto* v2 = only_virtual->AddComponent<VirtualCamera>();
  only_virtual->AddComponent<ScreenAdjust>();
  EXPECT_FLOAT_EQ(v2->m_Lens.OrthographicSize, 6.4f);

  GameObject* neither = engine::CreateGameObject("neither");
  // Runs the fit twice without a camera, once on waking and once by hand; neither may log
  // anything.
  neither->AddComponent<ScreenAdjust>()->adjust();
  EXPECT_TRUE(log_.Lines().empty());
}

// The vertical angle is 2 * atan(tan(horizontal / 2) / aspect). For 60 degrees at 16:9 that is 2 *
// atan(0.5774 / 1.7778) = 35.98, and at aspect 1 both angles are equal.
TEST_F(CameraFitting, HorizontalFOVLockTable) {
  struct Case {
    // The tolerance is wider where the expected angle is rounded to two decimals.
    float aspect, expected, tolerance;
  } cases[] = {
      {0.5625f, 91.49f, 0.01f},
      {16.0f / 9.0f, 35.98f, 0.01f},
      {1.0f, 60.0f, 1e-4f},
  };
  for (const Case& c : cases) {
    GameObject* go = engine::CreateGameObject("persp");
    Camera* camera = go->AddComponent<Camera>();
    // Set before the lock is added, since the lock reads the aspect as it wakes.
    camera->set_aspect(c.aspect);
    go->AddComponent<HorizontalFOVLock>();
    EXPECT_NEAR(camera->fieldOfView(), c.expected, c.tolerance) << c.aspect;
    // The static function must agree with what the component gave the camera.
    EXPECT_NEAR(HorizontalFOVLock::VerticalFOV(60, c.aspect), c.expected, c.tolerance);
    engine_.DestroyImmediate(go);
  }
}

TEST_F(CameraFitting, HorizontalFOVLockWithoutACameraLogsTheMissingComponent) {
  GameObject* go = engine::CreateGameObject("bare");
  go->AddComponent<HorizontalFOVLock>();
  // The missing camera is reported in the log as an exception, and AddComponent still returns to
  // the caller. The check after it shows that no camera is added to make up for it.
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Exception, "There is no 'Camera' attached to the \"bare\" game object"));
  EXPECT_EQ(go->GetComponent<Camera>(), nullptr);
}

// The three as a scene file carries them: the fitting fields take effect at wake, and the
// display component keeps the camera it names.
TEST_F(CameraFitting, SceneFilesCarryEveryFieldOfTheThree) {
  // At this shape, keeping the width of 9 would give 9 / 0.5625 / 2 = 8. The 5 expected below
  // therefore shows that all the fields were set before the component woke.
  Screen::SetResolution(1080, 1920);
  engine::ComponentRegistry registry;
  engine::RegisterBuiltinComponents(registry);
  // Adds the application's own components to the engine's built-in ones; the scene names types
  // from both sets.
  registry.RegisterDescribed(UiClasses());
  auto tops = engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Ortho", "components": [{"type": "Camera", "fields": {"orthographic": true}},
        {"type": "ScreenAdjust", "fields": {"devHeight": 10, "devWidth": 9, "adjustwidth": false}}]},
      {"name": "Persp", "components": [{"type": "Camera", "fields": {"aspect": 2}},
        {"type": "HorizontalFOVLock", "fields": {"fixedHorizontalFOV": 90}},
        {"type": "ShowCameraHorizontalFOV", "fields": {"targetCamera": {"ref": "/Persp"}, "horizontalFOV": 90,
                                                       "verticalFOV": 53.13}}]}]})"),
                                                  "level.json");
  EXPECT_FLOAT_EQ(tops[0]->GetComponent<Camera>()->orthographicSize(), 5);  // half the design height
  auto* camera = tops[1]->GetComponent<Camera>();
  // With 90 degrees across and aspect 2 this is 2 * atan(1 / 2), about 53.13 degrees, the number
  // the scene also stores in the display component.
  EXPECT_FLOAT_EQ(camera->fieldOfView(), HorizontalFOVLock::VerticalFOV(90, 2));
  auto* show = tops[1]->GetComponent<ShowCameraHorizontalFOV>();
  // The scene's reference names an object, and the field ends up holding that object's Camera.
  EXPECT_EQ(show->targetCamera.get(), camera);
  EXPECT_EQ(show->horizontalFOV, 90);
  EXPECT_FLOAT_EQ(show->verticalFOV, 53.13f);
  // "/Bare" exists but has no Camera, so the reference cannot be filled and the whole build fails
  // instead of leaving the field null.
  EXPECT_THROW(engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [{"name": "Bare",
      "components": [{"type": "ShowCameraHorizontalFOV", "fields": {"targetCamera": {"ref": "/Bare"}}}]}]})"),
                                                   "bad.json"),
               engine::SceneError);
}

// ---- from Lua ----

// The classes scripts see of src/ui and the folders below it, in the binder's order
// (src/core/lua_binder.cpp).
void BindUiClasses(luart::LuaState& state) {
  lua_test::BindResourcesClasses(state);
  AppFramework::BindUiRectAccessors(state);
  AppFramework::BindScreenAdjust(state);
}

class ScreenAdjustScripts : public lua_test::LuaStateTest {
 protected:
  ScreenAdjustScripts() : LuaStateTest(&BindUiClasses) {}
  void SetUp() override {
    LuaStateTest::SetUp();
    // Must come before ScreenAdjust is added, as its fit on waking uses the current resolution;
    // the tests count on the resulting 6.4.
    Screen::SetResolution(1080, 1920);
    StartState();
    GameObject* cam = engine_.CreateGameObject("Cam");
    camera_ = cam->AddComponent<Camera>();
    cam->AddComponent<ScreenAdjust>();
    // Added after ScreenAdjust, so the fit on waking misses it. A size of 5 on it later can only
    // come from an adjust() called by the script.
    cam->AddComponent<VirtualCamera>();
  }
  ~ScreenAdjustScripts() override { Screen::SetResolution(saved_w_, saved_h_); }
  int saved_w_ = Screen::width(), saved_h_ = Screen::height();
  Camera* camera_ = nullptr;
};

TEST_F(ScreenAdjustScripts, FieldsAdjustEqualityAndToString) {
  // Both names are globals on purpose: each DoString or Eval is a chunk of its own, and locals
  // would be gone by the next one.
  state_->DoString(R"(
    go = engine.GameObject.Find('Cam')
    fit = go:GetComponent('ScreenAdjust')
  )");
  // The field is a 32-bit float and Lua shows it as a double, so 7.2 appears with its rounding
  // error.
  EXPECT_EQ(Eval("fit.devWidth"), "7.1999998092651");
  EXPECT_EQ(Eval("fit.devHeight"), "12.800000190735");
  EXPECT_EQ(Eval("fit.adjustwidth"), "true");
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 6.4f);

  // Writing a field does not re-fit; adjust does.
  state_->DoString("fit.devWidth = 9");
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 6.4f);
  state_->DoString("fit:adjust()");
  // The new width of 9 takes effect here: 9 / 0.5625 / 2 = 8.
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 8.0f);
  state_->DoString("fit.adjustwidth = false; fit.devHeight = 10; fit:adjust()");
  // Now the height is kept, so the width of 9 no longer counts: 10 / 2 = 5.
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 5.0f);
  EXPECT_FLOAT_EQ(engine::GameObject::Find("Cam")->GetComponent<VirtualCamera>()->m_Lens.OrthographicSize, 5.0f);

  EXPECT_EQ(Eval("fit == go:GetComponent('ScreenAdjust')"), "true");
  // Comparing with a different component of the same object gives false and not a script error.
  EXPECT_EQ(Eval("fit == go.transform"), "false");
  // Only the class name is required, so the rest of the text may change freely.
  EXPECT_NE(Eval("fit").find("ScreenAdjust"), std::string::npos) << Eval("fit");
}

}  // namespace
}  // namespace AppFramework
