/*
 * Moves transforms along Bezier curves in three ways: a path tween through sampled points, a float
 * tween that adds the curve to a stored start position, and a float tween whose end is read from
 * another transform at each update. The public tween functions choose world or local space and the
 * kind of curve, then hand over to StartPath, StartOffsetTween or StartFollowTween. The two float
 * tweens keep their state in a shared_ptr captured by getter and setter, so it lasts as long as
 * they do. Transforms are held there by handles, which are checked before each move.
 */
#include "scene/transform_extensions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace AppFramework {
namespace {

using engine::Handle;
using engine::Transform;
using engine::Tweens;
using engine::Vector3;
using TweenRef = TransformExtensions::TweenRef;

// Must run before the path is reserved: a negative count cast to size_t would become an enormous
// size. Zero and kMaxSegments itself (1048576) both pass.
void CheckSegments(int segments) {
  if (segments < 0)
    throw std::invalid_argument("BezierPath: the segment count must not be negative, got " + std::to_string(segments));
  if (segments > TransformExtensions::kMaxSegments)
    throw std::invalid_argument("BezierPath: at most " + std::to_string(TransformExtensions::kMaxSegments) +
                                " segments, got " + std::to_string(segments));
}

// Returns the pointer it checked, so callers can test and read in one expression, as in
// Present(target)->position().
Transform* Present(Transform* target) {
  if (!target) throw std::invalid_argument("no transform to move");
  return target;
}

// The tween state of the relative and absolute helpers: offsets from the position at the call.
struct OffsetState {
  // The curve parameter the tween animates: the getter reports it and the setter stores it.
  float delta = 0;
  Vector3 c1, c2, endValue;
  bool cubic = true;
  Handle<Transform> target;
  Vector3 begin_position;  // world or local, as `local` says
  bool local = false;
};

// Tweens the curve parameter from 0 to 1, not the position itself. Each update computes the place
// afresh from begin_position, so rounding does not build up and moves made by other code during
// the tween are overwritten.
TweenRef StartOffsetTween(Transform* target, bool local, bool cubic, Vector3 endValue, Vector3 c1, Vector3 c2,
                          float duration) {
  Present(target);
  auto st = std::make_shared<OffsetState>();
  st->c1 = c1;
  st->c2 = c2;
  st->endValue = endValue;
  st->cubic = cubic;
  st->target = target;
  st->local = local;
  // Must be read in the same space the setter writes, or the transform would jump by its parent's
  // placement at the first update.
  st->begin_position = local ? target->localPosition() : target->position();
  TweenRef tween = Tweens::To([st] { return st->delta; },
                              [st](float v) {
                                st->delta = v;
                                Transform* t = st->target.get();
                                if (!t) return;
                                // The empty first point is the zero offset, where the curve
                                // starts. Quadratic example: c1 (1, 2, 0), endValue (2, 0, 0) and
                                // v 0.5 give 0.5 * c1 + 0.25 * endValue = (1, 1, 0); from a
                                // begin_position of (10, 0, 0) the transform goes to (11, 1, 0).
                                Vector3 p = st->cubic ? TransformExtensions::BezierPoint(v, {}, st->c1, st->c2, st->endValue)
                                                      : TransformExtensions::BezierPoint(v, {}, st->c1, st->endValue);
                                if (st->local)
                                  t->set_localPosition(st->begin_position + p);
                                else
                                  t->set_position(st->begin_position + p);
                              },
                              1, duration);
  tween->SetSnapping(false).SetTarget(target);
  return tween;
}

// Chooses how FollowState's controls are used: Cubic reads both, Quadratic only control1, Straight
// neither.
enum class Curve { Cubic, Quadratic, Straight };

// The tween state of the helpers whose end follows another transform.
struct FollowState {
  float delta = 0;
  Handle<Transform> endTran;
  std::weak_ptr<engine::Tween> tn;  // weak: the tween owns this state through its setter
  Vector3 begin_position;
  Vector3 control1, control2;
  Handle<Transform> target;
  Curve curve = Curve::Cubic;
};

// A null target is refused, but a null endTran is accepted and dealt with in the setter. Positions
// and controls are absolute world points; the start and controls stay fixed while the end may
// move, so the curve changes shape during the tween.
TweenRef StartFollowTween(Transform* target, Transform* endTran, Curve curve, Vector3 control1, Vector3 control2,
                          float duration) {
  Present(target);
  auto st = std::make_shared<FollowState>();
  st->endTran = endTran;
  st->begin_position = target->position();
  st->control1 = control1;
  st->control2 = control2;
  st->target = target;
  st->curve = curve;
  TweenRef tween = Tweens::To([st] { return st->delta; },
                              [st](float v) {
                                st->delta = v;
                                Transform* end = st->endTran.get();
                                if (!end) {
                                  // The lock gives nothing until the tween has been stored in the
                                  // state below; a setter call before that would just return.
                                  if (TweenRef t = st->tn.lock()) t->Kill(true);
                                  return;
                                }
                                Transform* t = st->target.get();
                                if (!t) return;
                                // Reading the end at each update makes the motion chase it. On a
                                // straight line from x = 0, delta 0.5 with the end at 4 gives 2;
                                // if the end has moved to 8 by delta 0.75, the result is 6.
                                Vector3 e = end->position();
                                switch (st->curve) {
                                  case Curve::Cubic:
                                    t->set_position(TransformExtensions::BezierPoint(st->delta, st->begin_position,
                                                                                     st->control1, st->control2, e));
                                    break;
                                  case Curve::Quadratic:
                                    t->set_position(TransformExtensions::BezierPoint(st->delta, st->begin_position,
                                                                                     st->control1, e));
                                    break;
                                  case Curve::Straight:
                                    t->set_position(Vector3::Lerp(st->begin_position, e, st->delta));
                                    break;
                                }
                              },
                              1, duration);
  tween->SetSnapping(false).SetTarget(target);
  // The setter needs the state before the tween exists, so the link back can only be filled in
  // afterwards.
  st->tn = tween;
  return tween;
}

// Callers build the path as an argument, so a bad segment count is reported before a null target.
TweenRef StartPath(Transform* target, bool local, std::vector<Vector3> path, float duration, engine::PathType type,
                   engine::PathMode mode) {
  Present(target);
  constexpr int kResolution = TransformExtensions::kPathResolution;
  return local ? Tweens::DoLocalPath(target, std::move(path), duration, type, mode, kResolution)
               : Tweens::DoPath(target, std::move(path), duration, type, mode, kResolution);
}

}  // namespace

// ---- curves ----

float TransformExtensions::CubicBezierValue(float p0, float p1, float p2, float p3, float t) {
  // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125, so points 0,
  // 0, 10, 10 give 5. t is not clamped: an overshooting ease makes u negative, which std::pow
  // accepts because the exponent is a whole number.
  float u = 1 - t;
  return std::pow(u, 3.0f) * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 + std::pow(t, 3.0f) * p3;
}

// The number of points selects the degree: three are quadratic, four cubic, and the last one is
// the end in both.
Vector3 TransformExtensions::BezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
  float u = 1 - t;
  return u * u * p0 + 2 * u * t * p1 + t * t * p2;
}

Vector3 TransformExtensions::BezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
  return {CubicBezierValue(p0.x, p1.x, p2.x, p3.x, t), CubicBezierValue(p0.y, p1.y, p2.y, p3.y, t),
          CubicBezierValue(p0.z, p1.z, p2.z, p3.z, t)};
}

std::vector<Vector3> TransformExtensions::BezierPath(Vector3 start, Vector3 control1, Vector3 control2, Vector3 end,
                                                     int segments) {
  CheckSegments(segments);
  std::vector<Vector3> path;
  path.reserve(static_cast<size_t>(segments));
  // Four segments give t = 0.25, 0.5, 0.75 and 1. Dividing k each time, instead of adding up a
  // step, makes the last t exactly 1, so the path finishes on the end point. The points are even
  // in t, not in distance along the curve.
  for (int k = 1; k <= segments; ++k)
    path.push_back(BezierPoint(static_cast<float>(k) / static_cast<float>(segments), start, control1, control2, end));
  return path;
}

std::vector<Vector3> TransformExtensions::BezierPath(Vector3 start, Vector3 control, Vector3 end, int segments) {
  CheckSegments(segments);
  std::vector<Vector3> path;
  path.reserve(static_cast<size_t>(segments));
  for (int k = 1; k <= segments; ++k)
    path.push_back(BezierPoint(static_cast<float>(k) / static_cast<float>(segments), start, control, end));
  return path;
}

// ---- tweens ----

TweenRef TransformExtensions::DoBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control1,
                                       Vector3 control2, int segments, float duration, engine::PathType type,
                                       engine::PathMode mode, int) {
  // BezierPath takes the controls before the end, while this function receives the end first. All
  // are Vector3, so the compiler would not notice a swap.
  return StartPath(target, false, BezierPath(start, control1, control2, end, segments), duration, type, mode);
}

TweenRef TransformExtensions::DoBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control, int segments,
                                       float duration, engine::PathType type, engine::PathMode mode, int) {
  return StartPath(target, false, BezierPath(start, control, end, segments), duration, type, mode);
}

TweenRef TransformExtensions::DoLocalBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control1,
                                            Vector3 control2, int segments, float duration, engine::PathType type,
                                            engine::PathMode mode, int) {
  // The points are used as local positions, so the path moves along with the transform's parent.
  return StartPath(target, true, BezierPath(start, control1, control2, end, segments), duration, type, mode);
}

TweenRef TransformExtensions::DoLocalBezier(Transform* target, Vector3 start, Vector3 end, Vector3 control,
                                            int segments, float duration, engine::PathType type,
                                            engine::PathMode mode, int) {
  return StartPath(target, true, BezierPath(start, control, end, segments), duration, type, mode);
}

TweenRef TransformExtensions::DoBezierBy(Transform* target, Vector3 endValue, Vector3 c1, Vector3 c2,
                                         float duration) {
  return StartOffsetTween(target, false, true, endValue, c1, c2, duration);
}

TweenRef TransformExtensions::DoBezierBy(Transform* target, Vector3 endValue, Vector3 c1, float duration) {
  // The empty c2 is a filler: with cubic false the setter calls the three-point curve and does not
  // read it.
  return StartOffsetTween(target, false, false, endValue, c1, {}, duration);
}

TweenRef TransformExtensions::DoLocalBezierBy(Transform* target, Vector3 endValue, Vector3 c1, Vector3 c2,
                                              float duration) {
  return StartOffsetTween(target, true, true, endValue, c1, c2, duration);
}

TweenRef TransformExtensions::DoLocalBezierBy(Transform* target, Vector3 endValue, Vector3 c1, float duration) {
  return StartOffsetTween(target, true, false, endValue, c1, {}, duration);
}

TweenRef TransformExtensions::DoBezierTo(Transform* target, Vector3 end, Vector3 control1, Vector3 control2,
                                         float duration) {
  // The position is read here, before StartOffsetTween makes its own check, so the target has to
  // be checked first. With s = (2, 1, 0) and end = (5, 1, 0) the offset is (3, 0, 0);
  // StartOffsetTween adds it to the same start, which lands on the absolute end again.
  Vector3 s = Present(target)->position();
  return DoBezierBy(target, end - s, control1 - s, control2 - s, duration);
}

TweenRef TransformExtensions::DoBezierTo(Transform* target, Vector3 end, Vector3 control, float duration) {
  Vector3 s = Present(target)->position();
  return DoBezierBy(target, end - s, control - s, duration);
}

TweenRef TransformExtensions::DoLocalBezierTo(Transform* target, Vector3 end, Vector3 control1, Vector3 control2,
                                              float duration) {
  // Subtracts the local position because DoLocalBezierBy adds the offsets to the local position;
  // the world position would leave the parent's placement in the result.
  Vector3 s = Present(target)->localPosition();
  return DoLocalBezierBy(target, end - s, control1 - s, control2 - s, duration);
}

TweenRef TransformExtensions::DoLocalBezierTo(Transform* target, Vector3 end, Vector3 control, float duration) {
  Vector3 s = Present(target)->localPosition();
  return DoLocalBezierBy(target, end - s, control - s, duration);
}

TweenRef TransformExtensions::DoBezierToTransform(Transform* target, Transform* endTran, Vector3 control1,
                                                  Vector3 control2, float duration) {
  return StartFollowTween(target, endTran, Curve::Cubic, control1, control2, duration);
}

TweenRef TransformExtensions::DoBezierToTransform(Transform* target, Transform* endTran, Vector3 control,
                                                  float duration) {
  return StartFollowTween(target, endTran, Curve::Quadratic, control, {}, duration);
}

TweenRef TransformExtensions::DoMoveToTransform(Transform* target, Transform* endTran, float duration) {
  // A straight line needs no controls, so both are passed empty.
  return StartFollowTween(target, endTran, Curve::Straight, {}, {}, duration);
}

void TransformExtensions::keepTheSameTransform(Transform* target, Transform* other, Transform* parent) {
  Present(target);
  // Both pointers are checked before anything changes, so a refused call leaves the target as it
  // was.
  if (!other) throw std::invalid_argument("keepTheSameTransform: the other transform is missing");
  // The parent comes first because local values describe the same placement only under the same
  // parent. Passing false skips keeping the world placement, since the next three lines overwrite
  // the local values.
  target->SetParent(other->parent(), false);
  target->set_localPosition(other->localPosition());
  target->set_localScale(other->localScale());
  target->set_localRotation(other->localRotation());
  // Has to come last: true keeps the world placement just copied. If other sits at local (1, 0, 0)
  // under an unrotated, unscaled parent at (10, 0, 0), target stays at world (11, 0, 0) under its
  // new parent. This is a single copy; later moves of other are not followed.
  target->SetParent(parent, true);
}

}  // namespace AppFramework
