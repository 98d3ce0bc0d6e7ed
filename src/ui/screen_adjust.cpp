/*
 * Turns a wanted view width, height or horizontal angle into the values an engine camera takes,
 * and describes the components for the class table. Both fitting components do their work in
 * adjust, run from Awake, and keep no result of their own: the size or angle goes straight to the
 * camera. A later change of screen or aspect is therefore not followed until adjust runs again,
 * which scripts can ask of ScreenAdjust but not of HorizontalFOVLock.
 */
#include "ui/screen_adjust.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/cameras/virtual_camera.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {

void ScreenAdjust::adjust() {
  float size;
  // An orthographic size is half the visible height, so a wanted width is first turned into a
  // height. With devWidth 7.2 on a 1080 x 1920 screen the aspect is 0.5625, the height 12.8 and
  // the size 6.4.
  if (adjustwidth) {
    int width = engine::Screen::width();
    int height = engine::Screen::height();
    // No aspect without both sides: a size from it would be infinite or zero.
    if (width == 0 || height == 0) return;
    // Both sides are cast first because integer division would make 1080 / 1920 zero.
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    size = devWidth / aspect * 0.5f;
  } else {
    size = devHeight * 0.5f;
  }
  engine::GameObject* go = gameObject();
  if (!go) return;
  if (auto* virtual_camera = go->GetComponent<engine::VirtualCamera>()) virtual_camera->m_Lens.OrthographicSize = size;
  if (auto* camera = go->GetComponent<engine::Camera>()) camera->set_orthographicSize(size);
}

// Halves the angle, since the tangent relation holds for half the view, and converts to radians
// and back. For 60 degrees at 16:9, tan 30 is 0.577, divided by 1.778 gives 0.325, whose
// arctangent is 18 degrees, so the result is about 36.
float HorizontalFOVLock::VerticalFOV(float horizontal, float aspect) {
  return 2.0f * std::atan(std::tan(horizontal * 0.017453292f * 0.5f) / aspect) * 57.29578f;
}

void HorizontalFOVLock::adjust() {
  engine::GameObject* go = gameObject();
  // A component without an object ends in the same exception as an object without a camera.
  engine::Camera* camera = go ? go->GetComponent<engine::Camera>() : nullptr;
  if (!camera) {
    throw std::runtime_error("MissingComponentException: There is no 'Camera' attached to the \"" +
                             (go ? go->name() : std::string()) + "\" game object, but a script is trying to access it.");
  }
  camera->set_fieldOfView(VerticalFOV(fixedHorizontalFOV, camera->aspect()));
}

void DescribeScreenAdjust(engine::ClassTable& table) {
  using engine::kNoScript;
  using engine::kSaved;
  table.Describe<ScreenAdjust, engine::Component>("ScreenAdjust")
      .ScriptModule("")
      .Property<&ScreenAdjust::devHeight, &ScreenAdjust::devHeight>("devHeight", kSaved)
      .Property<&ScreenAdjust::devWidth, &ScreenAdjust::devWidth>("devWidth", kSaved)
      .Property<&ScreenAdjust::adjustwidth, &ScreenAdjust::adjustwidth>("adjustwidth", kSaved)
      .Method<&ScreenAdjust::adjust>("adjust");
  // Unlike ScreenAdjust's fields, these carry kNoScript, and no method is described.
  table.Describe<HorizontalFOVLock, engine::Component>("HorizontalFOVLock")
      .ScriptModule("AppFramework")
      .Property<&HorizontalFOVLock::fixedHorizontalFOV, &HorizontalFOVLock::fixedHorizontalFOV>("fixedHorizontalFOV",
                                                                                             kSaved | kNoScript);
  using S = ShowCameraHorizontalFOV;
  table.Describe<S, engine::Component>("ShowCameraHorizontalFOV")
      .ScriptModule("AppFramework")
      .Property<&S::targetCamera, &S::targetCamera>("targetCamera", kSaved | kNoScript)
      .Property<&S::horizontalFOV, &S::horizontalFOV>("horizontalFOV", kSaved | kNoScript)
      .Property<&S::verticalFOV, &S::verticalFOV>("verticalFOV", kSaved | kNoScript);
}

}  // namespace AppFramework
