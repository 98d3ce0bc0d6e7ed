#pragma once
// The camera helpers as methods of engine.Camera (camera_ext.h):
//   cam:rayCast(screenPoint [, maxDistance])      a scene object or nil; another argument list
//                                                 raises "invalid arguments to method:
//                                                 engine.Camera.rayCast"
//   cam:ScreenPointToRayLua(x, y, z), cam:ViewportPointToRayLua(x, y, z)   an engine.Ray
//                                                 (origin, direction, r:GetPoint(distance))
//   cam:ScreenToViewportPointLua, ScreenToWorldPointLua, WorldToScreenPointLua,
//   WorldToViewportPointLua, ViewportToScreenPointLua, ViewportToWorldPointLua (x, y, z)
//                                                 an engine.Vector3
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindCameraExt(luart::LuaState& state);

}  // namespace AppFramework
