#pragma once
// The transform helpers (transform_extensions.h) as extra methods of engine.Transform:
//   t:DoBezier(start, end, c1, c2, segments, duration, pathType, pathMode, resolution)
//   t:DoBezier(start, end, control, segments, duration, pathType, pathMode, resolution)
//   t:DoLocalBezier(...)                     the same in local positions
//   t:DoBezierBy(end, c1, c2, duration) / t:DoBezierBy(end, c1, duration)     offsets
//   t:DoLocalBezierBy(...), t:DoBezierTo(...), t:DoLocalBezierTo(...)           likewise
//   t:DoBezierToTransform(endTran, c1, c2, duration) / (endTran, control, duration)
//   t:DoMoveToTransform(endTran, duration)
//       each returns an engine.Tween (engine_tween_lua.h)
//   t:getPositionX() .. Z(), t:getLocalPositionX() .. Z(), t:setPosition(x, y, z),
//   t:setLocalPosition(x, y, z), t:getRotationEulerAnglesX() .. Z(),
//   t:getLocalRotationEulerAnglesX() .. Z(), t:setRotationEulerAngles(x, y, z),
//   t:setLocalRotationEulerAngles(x, y, z)
//   t:TransformPointLua(x, y, z), TransformVectorLua, TransformDirectionLua and their
//   Inverse... counterparts                  each returns an engine.Vector3
//   t:keepTheSameTransform(other [, parent])
// The overload is chosen by the number of arguments; any other count raises "invalid
// arguments to method: engine.Transform.<name>". A negative segment count raises an error.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindTransformExtensions(luart::LuaState& state);

}  // namespace AppFramework
