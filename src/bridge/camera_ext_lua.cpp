/*
 * Binds the camera helpers and the ray type into the engine's Lua module, passing each function as
 * a template argument. Small local functions stand in where a member cannot be named directly,
 * such as an overload or a data field.
 */
#include "bridge/camera_ext_lua.h"

#include "bridge/camera_ext.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using engine::Camera;
using engine::Vector3;

// CameraExt::rayCast is overloaded, so these two wrappers give each overload a name of its own to
// bind.
engine::GameObject* RayCast(const Camera& camera, Vector3 point) { return CameraExt::rayCast(camera, point); }
engine::GameObject* RayCastWithin(const Camera& camera, Vector3 point, float max_distance) {
  return CameraExt::rayCast(camera, point, max_distance);
}
// Scripts read the ray's fields through getters that return copies; no setter is bound with them.
Vector3 RayOrigin(const engine::Ray& ray) { return ray.origin; }
Vector3 RayDirection(const engine::Ray& ray) { return ray.direction; }
Vector3 RayPoint(const engine::Ray& ray, float distance) { return ray.GetPoint(distance); }

}  // namespace

void BindCameraExt(luart::LuaState& state) {
  luart::Module m(state, luart::kEngineModule);
  m.Class<engine::Ray>("Ray")
      .Property<&RayOrigin>("origin")
      .Property<&RayDirection>("direction")
      .Method<&RayPoint>("GetPoint");
  // Both wrappers share the Lua name rayCast: a call with only a point fits the first, one with a
  // point and a distance the second.
  m.Class<Camera, engine::Component>("Camera")
      .Method<&RayCast, &RayCastWithin>("rayCast")
      .Method<&CameraExt::ScreenPointToRayLua>("ScreenPointToRayLua")
      .Method<&CameraExt::ViewportPointToRayLua>("ViewportPointToRayLua")
      .Method<&CameraExt::ScreenToViewportPointLua>("ScreenToViewportPointLua")
      .Method<&CameraExt::ScreenToWorldPointLua>("ScreenToWorldPointLua")
      .Method<&CameraExt::WorldToScreenPointLua>("WorldToScreenPointLua")
      .Method<&CameraExt::WorldToViewportPointLua>("WorldToViewportPointLua")
      .Method<&CameraExt::ViewportToScreenPointLua>("ViewportToScreenPointLua")
      .Method<&CameraExt::ViewportToWorldPointLua>("ViewportToWorldPointLua");
}

}  // namespace AppFramework
