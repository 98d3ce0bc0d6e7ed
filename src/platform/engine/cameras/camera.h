#pragma once
// Cameras: perspective or orthographic views of the scene and the conversions between world,
// viewport and screen points.
//
// A camera looks along its object's forward axis (+z), with its up axis up; the object's scale
// does not matter. Spaces:
//   - viewport: (0, 0) the lower left and (1, 1) the upper right of the camera's rect, z the
//     distance in world units in front of the camera (along its forward axis);
//   - screen: pixels from the lower left of the screen (Screen::width() x Screen::height()), z
//     as in the viewport; the camera covers pixelRect = rect scaled by the screen's size.
// Perspective: fieldOfView is the vertical angle in degrees; a point at depth z in front of the
// camera lands at viewport y = 0.5 + y_cam / (2 z tan(fov / 2)), x likewise with the width
// aspect times as large. Orthographic: orthographicSize world units from the centre to the top
// edge at every depth. aspect is pixelRect's width / height unless set (ResetAspect returns
// to that). A point behind a perspective camera (z <= 0) projects mirrored, as the engine's
// does; ScreenToWorldPoint at z = 0 gives the camera's position (perspective).
//
// Camera::main() is the first enabled camera on an active object tagged "MainCamera";
// allCameras() every enabled camera on an active object, in the order they were enabled.
//
// Main thread only.
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/physics/physics3d.h"

namespace engine {

class ClassTable;

class Camera : public Component {
 public:
  Camera() = default;
  ~Camera() override;
  std::string TypeName() const override { return "Camera"; }

  static Camera* main();
  static std::vector<Camera*> allCameras();

  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool value) { orthographic_ = value; }
  float orthographicSize() const { return orthographic_size_; }
  void set_orthographicSize(float size);
  float fieldOfView() const { return field_of_view_; }
  // Clamped to 0.00001..179 degrees.
  void set_fieldOfView(float degrees);
  float aspect() const;
  void set_aspect(float aspect);
  void ResetAspect() { aspect_ = 0; }
  float nearClipPlane() const { return near_; }
  void set_nearClipPlane(float distance) { near_ = distance; }
  float farClipPlane() const { return far_; }
  void set_farClipPlane(float distance) { far_ = distance; }
  float depth() const { return depth_; }
  void set_depth(float depth) { depth_ = depth; }
  // The viewport rectangle in screen fractions; (0, 0, 1, 1) by default.
  Rect2D rect() const { return rect_; }
  void set_rect(Rect2D rect) { rect_ = rect; }
  // rect in pixels of the current screen.
  Rect2D pixelRect() const;
  void set_pixelRect(Rect2D pixels);
  int pixelWidth() const { return static_cast<int>(pixelRect().width); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height); }

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  // Whether any part of the world box (centre, half extents) lies in the view between the clip
  // planes.
  bool SeesBox(Vector3 center, Vector3 half_extents) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half the view's height and width at depth z (world units).
  Vector2 HalfExtentsAt(float z) const;

  bool orthographic_ = false;
  float orthographic_size_ = 5;
  float field_of_view_ = 60;
  float aspect_ = 0;  // 0: from pixelRect
  float near_ = 0.3f;
  float far_ = 1000;
  float depth_ = 0;
  Rect2D rect_{0, 0, 1, 1};
};

// Describes "Camera" (class_description.h); saved with the scene: orthographic,
// orthographicSize, fieldOfView, aspect, nearClipPlane, farClipPlane, depth, rect ([x, y,
// width, height] in screen fractions).
void DescribeCameraClasses(ClassTable& table);

}  // namespace engine
