#pragma once
// Camera fitting components that scenes put on camera objects.
//
// ScreenAdjust fits an orthographic view to the device screen: with adjustwidth it keeps
// devWidth world units visible across the screen (size = devWidth / aspect * 0.5), otherwise
// devHeight world units up the screen (size = devHeight * 0.5). The size goes to the
// VirtualCamera's lens on the same object first, then to its Camera; either may be missing.
// It fits once on waking and again on each adjust(); writing a field does not re-fit. A
// screen with no width or no height gives no aspect, so the fit is skipped then.
//
// HorizontalFOVLock keeps a perspective camera's horizontal field of view at
// fixedHorizontalFOV by setting the vertical one from the camera's aspect, once on waking.
// Without a Camera on its object the wake step fails with the engine's missing-component
// error in the log, and nothing else happens.
//
// ShowCameraHorizontalFOV carries a camera and two values for editing tools; nothing at run
// time reads them.
//
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class ScreenAdjust : public engine::Component {
 public:
  ScreenAdjust() = default;
  std::string TypeName() const override { return "ScreenAdjust"; }
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScreenAdjust>(*this); }

  float devHeight = 12.8f;
  float devWidth = 7.2f;
  bool adjustwidth = true;

  void adjust();

 protected:
  void Awake() override { adjust(); }
};

class HorizontalFOVLock : public engine::Component {
 public:
  HorizontalFOVLock() = default;
  std::string TypeName() const override { return "HorizontalFOVLock"; }
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HorizontalFOVLock>(*this); }

  float fixedHorizontalFOV = 60;

  // The vertical field of view (degrees) that shows `horizontal` degrees across at `aspect`,
  // in single precision.
  static float VerticalFOV(float horizontal, float aspect);

 protected:
  void Awake() override { adjust(); }

 private:
  void adjust();
};

class ShowCameraHorizontalFOV : public engine::Component {
 public:
  ShowCameraHorizontalFOV() = default;
  std::string TypeName() const override { return "ShowCameraHorizontalFOV"; }
  std::unique_ptr<engine::Component> Clone() const override {
    return std::make_unique<ShowCameraHorizontalFOV>(*this);
  }

  engine::Handle<engine::Camera> targetCamera;
  float horizontalFOV = 0;
  float verticalFOV = 0;
};

// Describes the three in the class table: ScreenAdjust's devHeight, devWidth and adjustwidth
// (adjust is callable by name), HorizontalFOVLock's fixedHorizontalFOV, and
// ShowCameraHorizontalFOV's targetCamera (a reference to an object with a camera),
// horizontalFOV and verticalFOV are saved with the scene.
void DescribeScreenAdjust(engine::ClassTable& table);

}  // namespace AppFramework
