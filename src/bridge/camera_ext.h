#pragma once
// CameraExt: camera helpers that scripts call as methods of the camera class.
//
//   rayCast(camera, screen_point [, max_distance])
//       the scene object carrying the nearest 3D collider (triggers included, as the engine's
//       ray cast does by default) on the camera's ray through the screen point (pixels; z is
//       ignored by the ray), unlimited or up to max_distance; null when nothing is hit, and
//       when the screen point (or the camera) gives a ray that is not finite. 2D colliders are
//       never found.
//   ScreenPointToRayLua, ViewportPointToRayLua (camera, x, y, z) -> ray
//   ScreenToViewportPointLua, ScreenToWorldPointLua, WorldToScreenPointLua,
//   WorldToViewportPointLua, ViewportToScreenPointLua, ViewportToWorldPointLua (camera, x, y, z)
//       -> the camera's conversion of the point (x, y, z)
// Stateless; main thread only.
#include "platform/engine/base/math.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/physics/physics3d.h"

namespace AppFramework {

class CameraExt {
 public:
  static engine::GameObject* rayCast(const engine::Camera& camera, engine::Vector3 screen_point);
  static engine::GameObject* rayCast(const engine::Camera& camera, engine::Vector3 screen_point, float max_distance);

  static engine::Ray ScreenPointToRayLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ScreenPointToRay({x, y, z});
  }
  static engine::Ray ViewportPointToRayLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ViewportPointToRay({x, y, z});
  }
  static engine::Vector3 ScreenToViewportPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ScreenToViewportPoint({x, y, z});
  }
  static engine::Vector3 ScreenToWorldPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ScreenToWorldPoint({x, y, z});
  }
  static engine::Vector3 WorldToScreenPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.WorldToScreenPoint({x, y, z});
  }
  static engine::Vector3 WorldToViewportPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.WorldToViewportPoint({x, y, z});
  }
  static engine::Vector3 ViewportToScreenPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ViewportToScreenPoint({x, y, z});
  }
  static engine::Vector3 ViewportToWorldPointLua(const engine::Camera& camera, float x, float y, float z) {
    return camera.ViewportToWorldPoint({x, y, z});
  }
};

}  // namespace AppFramework
