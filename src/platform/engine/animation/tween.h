#pragma once
// Tweens: values that change over time towards an end value, advanced by the engine once a
// frame on game time.
//
//   auto t = engine::Tweens::To([&] { return alpha; }, [&](float v) { alpha = v; }, 1.0f, 0.5f);
//   t->SetEase(engine::Ease::Linear).SetDelay(0.2f).OnComplete([] { ... });
//   engine::Tweens::DoPath(transform, points, 2.0f, engine::PathType::CatmullRom);
//
// Kinds:
//   - float tween (To): reads its start value from the getter when it starts (after its
//     delay), then hands the eased value to the setter every frame;
//   - path tween (DoPath / DoLocalPath): moves a transform's world (or local) position from
//     where it is when the tween starts through the given points, at constant speed along the
//     path; Linear goes straight from point to point, CatmullRom through them on a
//     Catmull-Rom spline whose length is measured with `resolution` steps per segment. An
//     empty path completes without moving. The path mode only says how a moving object would
//     be oriented along the path; the stand-in moves positions only and keeps the mode;
//   - jump tween (DoJump): moves a transform's world position to an end point while it
//     jumps `jumps` times `power` units up (parabolic arcs along the world y axis); with
//     SetRelative the end point is an offset from the start.
// Every tween runs on the engine that was current when it was made.
//
// Timing: a tween waits its delay, then runs for its duration; its progress t (0 to 1) is
// eased (default OutQuad) and applied; at the end the exact end value is applied, OnComplete
// runs once and the tween is dropped. A duration of 0 or less (or not finite) ends at the
// first update. Overshooting eases (OutBack ...) carry float tweens past the end value; path
// tweens clamp the eased progress to the path. Time: the frame's deltaTime (scaled game
// time), so tweens stand still at time scale 0.
//
// Frame order: the engine updates tweens once a frame right after the Update callbacks and
// before the task phase (engine.h). A tween made during that update waits for the next
// frame.
//
// Target: SetTarget ties a tween to an engine object (path and jump tweens start with their
// transform as target). Tweens::Kill(target) kills every tween of that object. When the
// target is destroyed, the tween is killed without completing at its next update and writes
// nothing more.
//
// Kill(complete): ends the tween. With complete, the end value is applied and OnComplete runs
// first, unless the tween has already completed or is completing right now (Kill from inside
// its own setter or OnComplete): the end value is applied at most once and OnComplete runs at
// most once. Kill on a finished tween does nothing.
//
// Errors: an exception from a getter, setter or OnComplete is logged at Exception level and
// kills the tween (without a second OnComplete); the frame goes on.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/object.h"

namespace engine {

class Engine;
class Transform;

// Values as the tweening library numbers them, so scripts can pass its numbers.
enum class PathType { Linear = 0, CatmullRom = 1 };
enum class PathMode { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };
enum class Ease {
  Unset = 0,
  Linear = 1,
  InSine = 2,
  OutSine = 3,
  InOutSine = 4,
  InQuad = 5,
  OutQuad = 6,
  InOutQuad = 7,
  InCubic = 8,
  OutCubic = 9,
  InOutCubic = 10,
  InQuart = 11,
  OutQuart = 12,
  InOutQuart = 13,
  InQuint = 14,
  OutQuint = 15,
  InOutQuint = 16,
  InExpo = 17,
  OutExpo = 18,
  InOutExpo = 19,
  InCirc = 20,
  OutCirc = 21,
  InOutCirc = 22,
  InBack = 26,
  OutBack = 27,
  InOutBack = 28,
  InBounce = 29,
  OutBounce = 30,
  InOutBounce = 31,
};
// The eased progress for t in 0..1 (Unset counts as OutQuad, the default; unknown values as
// Linear).
float Evaluate(Ease ease, float t);

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  Tween& SetTarget(const Object* target);
  // Float tweens: round the value to whole numbers.
  Tween& SetSnapping(bool snapping);
  // Jump tweens: the end point is an offset from where the transform is when the tween
  // starts. Takes effect when set before the tween starts (its first update after the delay).
  Tween& SetRelative(bool relative = true);
  Tween& SetEase(Ease ease);
  // Seconds of game time before the tween starts; negative or not finite counts as 0.
  Tween& SetDelay(float seconds);
  // Replaces the completion callback.
  Tween& OnComplete(std::function<void()> callback);
  void Kill(bool complete = false);

  // Neither completed nor killed.
  bool IsActive() const { return !finished_; }
  bool IsComplete() const { return completed_; }
  // Started (its delay is over and it read its start value).
  bool IsPlaying() const { return started_ && !finished_; }
  float Duration() const { return duration_; }
  float Delay() const { return delay_; }
  Ease ease() const { return ease_; }
  bool snapping() const { return snapping_; }
  bool relative() const { return relative_; }
  // The target, or nullptr (never set, or destroyed).
  Object* target() const { return target_.get(); }

  // Advances by `dt` seconds of game time (called by the engine's update; public for tests
  // that drive one tween by hand). Does nothing once finished.
  void Advance(float dt);

 protected:
  explicit Tween(float duration);
  // Reads the start value. Returns false when the tween cannot start (its target is gone).
  virtual bool Startup() = 0;
  // Applies the (eased) progress; `t` is 1 exactly at the end.
  virtual void Apply(float t) = 0;
  // Tweens that move a transform: it is gone.
  virtual bool TargetLost() const;
  // Drops what the tween calls (getter, setter), once it is finished and out of every call.
  virtual void ReleaseCallbacks() {}

 private:
  friend struct TweenList;
  void Finish(bool complete);

  float duration_;
  float delay_ = 0;
  float elapsed_ = 0;  // seconds since the delay ended
  float waited_ = 0;   // seconds of the delay waited
  Ease ease_ = Ease::Unset;
  bool snapping_ = false;
  bool relative_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool completing_ = false;
  bool completed_ = false;
  Handle<Object> target_;
  bool has_target_ = false;
  std::function<void()> on_complete_;
};

class Tweens {
 public:
  static std::shared_ptr<Tween> To(std::function<float()> getter, std::function<void(float)> setter, float end_value,
                                   float duration);
  // Path tweens; `points` does not hold the start (the transform's position when the tween
  // starts). A resolution below 1 counts as 1. `gizmo_color` is kept for editors and unused.
  static std::shared_ptr<Tween> DoPath(Transform* target, std::vector<Vector3> points, float duration,
                                       PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                       int resolution = 10, std::optional<Color> gizmo_color = std::nullopt);
  static std::shared_ptr<Tween> DoLocalPath(Transform* target, std::vector<Vector3> points, float duration,
                                            PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                            int resolution = 10, std::optional<Color> gizmo_color = std::nullopt);
  // `jumps` below 1 counts as 1; `snapping` rounds the position to whole units.
  static std::shared_ptr<Tween> DoJump(Transform* target, Vector3 end_value, float power, int jumps, float duration,
                                       bool snapping = false);

  // Kills every live tween whose target is `target`; returns how many.
  static int Kill(const Object* target, bool complete = false);
  // Live tweens of the current engine (0 when none runs).
  static size_t ActiveCount();
};

namespace detail {
// Called by the engine: once a frame after Update (with the frame's deltaTime), and when the
// engine shuts down (kills its tweens without completing them).
void UpdateTweens(Engine& engine, float dt);
void ShutdownTweens(Engine& engine);
}  // namespace detail

class ClassTable;
// Describes PathType, PathMode, Ease and the record Tween's queries (IsActive, IsComplete,
// IsPlaying, Duration, Delay; the static ActiveCount) (class_description.h).
void DescribeTweenClasses(ClassTable& table);

}  // namespace engine
