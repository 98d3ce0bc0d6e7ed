/*
 * Keeps the process-wide list of enabled cameras and converts points between world, viewport and
 * screen space. The conversions between world and viewport rest on HalfExtentsAt, and those
 * between viewport and screen on pixelRect; the direct world-to-screen calls, the rays and SeesBox
 * are built from these. OnEnable and OnDisable maintain the list, which allCameras narrows to the
 * current engine and main searches for the tag.
 */
#include "platform/engine/cameras/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/transform.h"

namespace engine {
namespace {
// Enabled cameras of every engine, in the order they were enabled. Main thread only.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

// OnDisable may already have removed the camera, and then this erases nothing. Erasing here as
// well means the list cannot keep a pointer to a destroyed camera.
Camera::~Camera() { std::erase(Enabled(), this); }
void Camera::OnEnable() { Enabled().push_back(this); }
void Camera::OnDisable() { std::erase(Enabled(), this); }

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Engine* current = Engine::Current();
  for (Camera* c : Enabled())
    if (c->engine() == current) out.push_back(c);
  return out;
}

Camera* Camera::main() {
  for (Camera* c : allCameras())
    if (c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::set_orthographicSize(float size) {
  // NaN and infinity leave the old size in place. Zero and negative sizes are stored, and
  // WorldToViewportPoint has a branch for the zero extents that a size of 0 gives.
  if (std::isfinite(size)) orthographic_size_ = size;
}
void Camera::set_fieldOfView(float degrees) {
  // The finite check has to come first, because std::clamp passes NaN through unchanged.
  if (std::isfinite(degrees)) field_of_view_ = std::clamp(degrees, 0.00001f, 179.0f);
}
void Camera::set_aspect(float aspect) {
  // Zero is the mark for "derive it from pixelRect", so it cannot be set here; ResetAspect writes
  // it.
  if (std::isfinite(aspect) && aspect > 0) aspect_ = aspect;
}
float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  Rect2D r = pixelRect();
  // An 800 x 600 pixel rect gives 1.333; a rect without height gives 1 instead of a division by
  // zero.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Rect2D Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}
void Camera::set_pixelRect(Rect2D pixels) {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  rect_ = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

Vector2 Camera::HalfExtentsAt(float z) const {
  // With a 60 degree field of view and z = 10, half the height is 10 * tan(30 degrees), about
  // 5.77. A negative z makes both extents negative in perspective, which is what mirrors points
  // behind the camera.
  float half_h = orthographic_ ? orthographic_size_ : z * std::tan(field_of_view_ * Mathf::Deg2Rad / 2);
  return {half_h * aspect(), half_h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Transform* t = transform();
  // Only position and rotation are undone. Bringing in the object's scale would change the
  // projected size and the depth in z.
  Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
  Vector2 half = HalfExtentsAt(local.z);
  // Extents are zero at the camera's own plane in perspective, or with an orthographic size of 0.
  // The centre is returned to avoid dividing by zero, so this result cannot be converted back to
  // the original point.
  if (half.x == 0 || half.y == 0) return {0.5f, 0.5f, local.z};
  return {0.5f + local.x / (2 * half.x), 0.5f + local.y / (2 * half.y), local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Transform* t = transform();
  // The depth must be known before x and y can be scaled: in perspective the same viewport x lies
  // twice as far from the axis at z = 10 as at z = 5.
  Vector2 half = HalfExtentsAt(viewport.z);
  Vector3 local{(viewport.x - 0.5f) * 2 * half.x, (viewport.y - 0.5f) * 2 * half.y, viewport.z};
  return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  Rect2D r = pixelRect();
  // A rect without width or height yields 0 on that axis instead of a division by zero; z passes
  // through as the depth.
  return {r.width != 0 ? (screen.x - r.x) / r.width : 0, r.height != 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}
Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  Rect2D r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}
Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Transform* t = transform();
  if (orthographic_) {
    Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, near_});
    // Orthographic rays are parallel: the viewport point moves the origin across the near plane,
    // while the direction stays the camera's forward axis.
    return {origin, t->forward()};
  }
  Vector3 at_near = ViewportToWorldPoint({viewport.x, viewport.y, near_});
  // Perspective rays fan out from the camera's position, but start on the near plane, so whatever
  // lies before that plane is not on the ray.
  return {at_near, (at_near - t->position()).normalized()};
}
Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

bool Camera::SeesBox(Vector3 center, Vector3 half_extents) const {
  // Test the box's corners' projections against the view: any corner in view, or the box
  // spanning the view, counts as seen.
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the sign on each axis: i = 5 (binary 101) takes +x, -y, +z. The
    // eight values give the eight corners.
    Vector3 corner{center.x + (i & 1 ? half_extents.x : -half_extents.x),
                   center.y + (i & 2 ? half_extents.y : -half_extents.y),
                   center.z + (i & 4 ? half_extents.z : -half_extents.z)};
    Vector3 v = WorldToViewportPoint(corner);
    // The mirrored projection of such a corner would land on the wrong side and shrink the range.
    // Its true z is still recorded, so with a positive near plane a box wholly behind the camera
    // fails the hi.z test below.
    if (!orthographic_ && v.z <= 0) {
      // A corner behind the camera: treat it as spanning the whole view sideways.
      lo = Vector3::Min(lo, {-1e30f, -1e30f, v.z});
      hi = Vector3::Max(hi, {1e30f, 1e30f, v.z});
      continue;
    }
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  // Overlap of the ranges on each axis is tested, not corners alone, so a box larger than the view
  // with every corner outside it still counts.
  return hi.x >= 0 && lo.x <= 1 && hi.y >= 0 && lo.y <= 1 && hi.z >= near_ && lo.z <= far_;
}

void DescribeCameraClasses(ClassTable& table) {
  table.Describe<Camera, Component>("Camera")
      .StaticProperty<&Camera::main>("main")
      .Property<&Camera::orthographic, &Camera::set_orthographic>("orthographic", kSaved)
      .Property<&Camera::orthographicSize, &Camera::set_orthographicSize>("orthographicSize", kSaved)
      .Property<&Camera::fieldOfView, &Camera::set_fieldOfView>("fieldOfView", kSaved)
      .Property<&Camera::aspect, &Camera::set_aspect>("aspect", kSaved)
      .Property<&Camera::nearClipPlane, &Camera::set_nearClipPlane>("nearClipPlane", kSaved)
      .Property<&Camera::farClipPlane, &Camera::set_farClipPlane>("farClipPlane", kSaved)
      .Property<&Camera::depth, &Camera::set_depth>("depth", kSaved)
      .Property<&Camera::rect, &Camera::set_rect>("rect", kSaved)
      .Property<&Camera::pixelRect, &Camera::set_pixelRect>("pixelRect")
      .Property<&Camera::pixelWidth>("pixelWidth")
      .Property<&Camera::pixelHeight>("pixelHeight")
      .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
      .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
      .Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint")
      .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
      .Method<&Camera::ViewportToScreenPoint>("ViewportToScreenPoint");
}

}  // namespace engine
