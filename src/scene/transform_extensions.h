#pragma once
// Transform helpers for scripts: Bezier tweens (absolute, relative, world or local, or towards
// a transform that may move), reads and writes of single position and rotation components,
// and point / vector / direction conversions taking three numbers. Stateless: every helper
// takes the transform it works on first. Bound as extra methods of engine.Transform
// (transform_extensions_lua.h).
//
// Bezier tweens:
//   DoBezier / DoLocalBezier   sample the curve into `segments` points (t = k / segments for
//       k = 1..segments: the start point is left out, the last point is the end) and start a
//       path tween of the world / local position through them with resolution 10 (the
//       trailing integer argument does not take part). The path starts wherever the transform
//       is, so callers place it on the curve's start first. Argument order: start, end,
//       control 1, control 2 (cubic) or start, end, control (quadratic); the curve itself is
//       built in the order start, control 1, control 2, end.
//   DoBezierBy / DoLocalBezierBy   end and controls are offsets from the position at the call;
//       a float tween 0 -> 1 (no snapping, target the transform) moves the transform to
//       start + B(v), v as the ease gives it (an overshooting ease goes beyond the end).
//   DoBezierTo / DoLocalBezierTo   the same with absolute points (turned into offsets from the
//       position at the call).
//   DoBezierToTransform / DoMoveToTransform   the curve's (or straight line's) end is the other
//       transform's world position read at every update; once that transform is gone (or was
//       missing from the start) the tween is killed with completion at its next update and
//       the moving transform stays where it was.
// A negative segment count is refused (std::invalid_argument, a script error); so is one above
// kMaxSegments. Zero segments give an empty path: the tween completes without moving.
//
// keepTheSameTransform(target, other, parent): puts target exactly where `other` is (under
// other's parent, with other's local position, scale and rotation), then moves it under
// `parent` (nullptr: the scene root) keeping that world placement.
#include <memory>
#include <vector>

#include "platform/engine/animation/tween.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/transform.h"

namespace AppFramework {

class TransformExtensions {
 public:
  using Vector3 = engine::Vector3;
  using Transform = engine::Transform;
  using TweenRef = std::shared_ptr<engine::Tween>;

  static constexpr int kMaxSegments = 1 << 20;
  static constexpr int kPathResolution = 10;

  // ---- Bezier curves ----
  static float CubicBezierValue(float p0, float p1, float p2, float p3, float t);
  static Vector3 BezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2);
  static Vector3 BezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
  static std::vector<Vector3> BezierPath(Vector3 start, Vector3 control1, Vector3 control2, Vector3 end,
                                         int segments);
  static std::vector<Vector3> BezierPath(Vector3 start, Vector3 control, Vector3 end, int segments);

  // ---- Bezier tweens ----
  static TweenRef DoBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control1, Vector3 control2,
                           int segments, float duration, engine::PathType type, engine::PathMode mode, int resolution);
  static TweenRef DoBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control, int segments,
                           float duration, engine::PathType type, engine::PathMode mode, int resolution);
  static TweenRef DoLocalBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control1, Vector3 control2,
                                int segments, float duration, engine::PathType type, engine::PathMode mode,
                                int resolution);
  static TweenRef DoLocalBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control, int segments,
                                float duration, engine::PathType type, engine::PathMode mode, int resolution);
  static TweenRef DoBezierBy(Transform* target, Vector3 endValue, Vector3 c1, Vector3 c2, float duration);
  static TweenRef DoBezierBy(Transform* target, Vector3 endValue, Vector3 c1, float duration);
  static TweenRef DoLocalBezierBy(Transform* target, Vector3 endValue, Vector3 c1, Vector3 c2, float duration);
  static TweenRef DoLocalBezierBy(Transform* target, Vector3 endValue, Vector3 c1, float duration);
  static TweenRef DoBezierTo(Transform* target, Vector3 end, Vector3 control1, Vector3 control2, float duration);
  static TweenRef DoBezierTo(Transform* target, Vector3 end, Vector3 control, float duration);
  static TweenRef DoLocalBezierTo(Transform* target, Vector3 end, Vector3 control1, Vector3 control2,
                                  float duration);
  static TweenRef DoLocalBezierTo(Transform* target, Vector3 end, Vector3 control, float duration);
  static TweenRef DoBezierToTransform(Transform* target, Transform* endTran, Vector3 control1, Vector3 control2,
                                      float duration);
  static TweenRef DoBezierToTransform(Transform* target, Transform* endTran, Vector3 control, float duration);
  static TweenRef DoMoveToTransform(Transform* target, Transform* endTran, float duration);

  // ---- components ----
  static float getPositionX(Transform* target) { return target->position().x; }
  static float getPositionY(Transform* target) { return target->position().y; }
  static float getPositionZ(Transform* target) { return target->position().z; }
  static float getLocalPositionX(Transform* target) { return target->localPosition().x; }
  static float getLocalPositionY(Transform* target) { return target->localPosition().y; }
  static float getLocalPositionZ(Transform* target) { return target->localPosition().z; }
  static void setPosition(Transform* target, float x, float y, float z) { target->set_position({x, y, z}); }
  static void setLocalPosition(Transform* target, float x, float y, float z) { target->set_localPosition({x, y, z}); }
  static float getRotationEulerAnglesX(Transform* target) { return target->eulerAngles().x; }
  static float getRotationEulerAnglesY(Transform* target) { return target->eulerAngles().y; }
  static float getRotationEulerAnglesZ(Transform* target) { return target->eulerAngles().z; }
  static float getLocalRotationEulerAnglesX(Transform* target) { return target->localEulerAngles().x; }
  static float getLocalRotationEulerAnglesY(Transform* target) { return target->localEulerAngles().y; }
  static float getLocalRotationEulerAnglesZ(Transform* target) { return target->localEulerAngles().z; }
  static void setRotationEulerAngles(Transform* target, float x, float y, float z) {
    target->set_rotation(engine::Quaternion::Euler(x, y, z));
  }
  static void setLocalRotationEulerAngles(Transform* target, float x, float y, float z) {
    target->set_localRotation(engine::Quaternion::Euler(x, y, z));
  }

  // ---- conversions ----
  static Vector3 TransformPointLua(Transform* t, float x, float y, float z) { return t->TransformPoint({x, y, z}); }
  static Vector3 TransformVectorLua(Transform* t, float x, float y, float z) { return t->TransformVector({x, y, z}); }
  static Vector3 TransformDirectionLua(Transform* t, float x, float y, float z) {
    return t->TransformDirection({x, y, z});
  }
  static Vector3 InverseTransformPointLua(Transform* t, float x, float y, float z) {
    return t->InverseTransformPoint({x, y, z});
  }
  static Vector3 InverseTransformVectorLua(Transform* t, float x, float y, float z) {
    return t->InverseTransformVector({x, y, z});
  }
  static Vector3 InverseTransformDirectionLua(Transform* t, float x, float y, float z) {
    return t->InverseTransformDirection({x, y, z});
  }

  static void keepTheSameTransform(Transform* target, Transform* other, Transform* parent = nullptr);
};

}  // namespace AppFramework
