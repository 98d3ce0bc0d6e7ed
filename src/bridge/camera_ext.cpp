#include "bridge/camera_ext.h"

#include <cmath>
#include <limits>

namespace AppFramework {
namespace {

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

engine::GameObject* CameraExt::rayCast(const engine::Camera& camera, engine::Vector3 screen_point) {
  return rayCast(camera, screen_point, std::numeric_limits<float>::infinity());
}

engine::GameObject* CameraExt::rayCast(const engine::Camera& camera, engine::Vector3 screen_point,
                                       float max_distance) {
  engine::Ray ray = camera.ScreenPointToRay(screen_point);
  // A point that is not finite (or a camera that cannot place it) gives no ray to cast; the
  // physics world's tests would take a ray of NaN for one that meets every collider.
  if (!Finite(ray.origin) || !Finite(ray.direction)) return nullptr;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(ray, hit, max_distance)) return nullptr;
  engine::Collider* collider = hit.collider.get();
  return collider ? collider->gameObject() : nullptr;
}

}  // namespace AppFramework
