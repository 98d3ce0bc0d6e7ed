#include "bridge/camera_ext.h"

#include <limits>

namespace AppFramework {

engine::GameObject* CameraExt::rayCast(const engine::Camera& camera, engine::Vector3 screen_point) {
  return rayCast(camera, screen_point, std::numeric_limits<float>::infinity());
}

engine::GameObject* CameraExt::rayCast(const engine::Camera& camera, engine::Vector3 screen_point,
                                       float max_distance) {
  // A point that is not finite (or a camera that cannot place it) gives a ray that is not
  // finite, which the physics world's cast meets nothing with.
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera.ScreenPointToRay(screen_point), hit, max_distance)) return nullptr;
  engine::Collider* collider = hit.collider.get();
  return collider ? collider->gameObject() : nullptr;
}

}  // namespace AppFramework
