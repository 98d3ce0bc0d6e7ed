#include "platform/engine/animation/tween.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/transform.h"

namespace engine {

// ---- eases ----

namespace {
float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
  using std::pow;
  constexpr float kPi = Mathf::PI;
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::Unset:
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return pow(t, 4.0f);
    case Ease::OutQuart: return 1 - pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * pow(t, 4.0f) : 1 - pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return pow(t, 5.0f);
    case Ease::OutQuint: return 1 - pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * pow(t, 5.0f) : 1 - pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InExpo: return t <= 0 ? 0 : pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case Ease::OutCirc: return std::sqrt(std::max(0.0f, 1 - (t - 1) * (t - 1)));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t))) / 2
                      : (std::sqrt(std::max(0.0f, 1 - pow(-2 * t + 2, 2.0f))) + 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * pow(t - 1, 3.0f) + c1 * pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}

// ---- the live tweens of each engine ----

struct TweenList {
  std::vector<std::shared_ptr<Tween>> live;
  bool updating = false;
  static void Drop(Tween& t) {
    t.on_complete_ = nullptr;
    t.ReleaseCallbacks();
  }
};

namespace {
// Keyed by engine; main thread only, like the engines themselves.
std::unordered_map<Engine*, TweenList>& Lists() {
  static std::unordered_map<Engine*, TweenList> lists;
  return lists;
}

Engine* RunningEngine() {
  Engine* e = Engine::Current();
  if (!e) throw std::logic_error("tweens need a running engine");
  return e;
}

void UpdateTweensOfFrame(Engine& engine) { detail::UpdateTweens(engine, engine.time().delta_time); }

template <class T>
std::shared_ptr<T> Register(std::shared_ptr<T> tween) {
  // The tweens advance after each frame's Update pass and are killed with their engine.
  // Installed once per process, by the first tween made.
  static const bool joined = (InstallFrameStageHook(FrameStage::AfterUpdate, &UpdateTweensOfFrame),
                              InstallFrameStageHook(FrameStage::Shutdown, &detail::ShutdownTweens), true);
  (void)joined;
  Lists()[RunningEngine()].live.push_back(tween);
  return tween;
}

void LogTweenException(const char* what) { Log::Exception(std::string("Exception in a tween: ") + what); }

// Runs f; an exception is logged and reported as false.
template <class F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    LogTweenException(e.what());
  } catch (...) {
    LogTweenException("unknown exception");
  }
  return false;
}
}  // namespace

// ---- Tween ----

Tween::Tween(float duration) : duration_(duration) {}

Tween& Tween::SetTarget(const Object* target) {
  target_ = Handle<Object>(const_cast<Object*>(target));
  has_target_ = target != nullptr;
  return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
  snapping_ = snapping;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  relative_ = relative;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  delay_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (!finished_) on_complete_ = std::move(callback);
  return *this;
}

bool Tween::TargetLost() const { return has_target_ && !target_; }

void Tween::Kill(bool complete) {
  if (finished_ || completing_) return;
  Finish(complete);
}

void Tween::Finish(bool complete) {
  if (!complete || TargetLost()) {
    finished_ = true;
    on_complete_ = nullptr;
    return;
  }
  completing_ = true;
  bool ok = true;
  if (!started_) {
    started_ = true;
    ok = Guarded([&] { ok = Startup(); }) && ok;
  }
  if (ok && !TargetLost()) ok = Guarded([&] { Apply(1); });
  finished_ = true;
  completed_ = ok;
  std::function<void()> callback = std::move(on_complete_);
  on_complete_ = nullptr;
  if (ok && callback) Guarded(callback);
}

void Tween::Advance(float dt) {
  if (finished_ || completing_) return;
  if (TargetLost()) {
    Finish(false);
    return;
  }
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (!started_) {
    waited_ += dt;
    if (waited_ < delay_) return;
    dt = waited_ - delay_;  // the rest of this frame's time counts for the tween
    started_ = true;
    bool ok = false;
    if (!Guarded([&] { ok = Startup(); }) || !ok) {
      Finish(false);
      return;
    }
  }
  elapsed_ += dt;
  bool at_end = !(duration_ > 0) || !std::isfinite(duration_) || elapsed_ >= duration_;
  if (at_end) {
    Kill(true);
    return;
  }
  float eased = Evaluate(ease_, elapsed_ / duration_);
  if (!Guarded([&] { Apply(eased); })) Finish(false);
}

// ---- kinds ----

namespace {

class FloatTween final : public Tween {
 public:
  FloatTween(std::function<float()> getter, std::function<void(float)> setter, float end, float duration)
      : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

 protected:
  bool Startup() override {
    start_ = getter_ ? getter_() : 0.0f;
    return true;
  }
  void Apply(float t) override {
    float v = t >= 1 ? end_ : start_ + (end_ - start_) * t;
    if (snapping()) v = std::round(v);
    if (setter_) setter_(v);
  }
  void ReleaseCallbacks() override {
    getter_ = nullptr;
    setter_ = nullptr;
  }

 private:
  std::function<float()> getter_;
  std::function<void(float)> setter_;
  float start_ = 0;
  float end_;
};

// Tweens that move one transform.
class TransformTween : public Tween {
 protected:
  TransformTween(Transform* t, bool local, float duration) : Tween(duration), transform_(t), local_(local) {
    SetTarget(t);
  }
  bool TargetLost() const override { return !transform_ || Tween::TargetLost(); }
  Vector3 Read() const { return local_ ? transform_->localPosition() : transform_->position(); }
  void Write(Vector3 p) {
    if (snapping()) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    if (local_)
      transform_->set_localPosition(p);
    else
      transform_->set_position(p);
  }
  Handle<Transform> transform_;
  bool local_;
};

Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float s) {
  float s2 = s * s, s3 = s2 * s;
  return 0.5f * ((2 * p1) + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s2 + (3 * p1 - p0 - 3 * p2 + p3) * s3);
}

class PathTween final : public TransformTween {
 public:
  PathTween(Transform* t, bool local, std::vector<Vector3> points, float duration, PathType type, int resolution)
      : TransformTween(t, local, duration), points_(std::move(points)), type_(type), resolution_(std::max(1, resolution)) {}

 protected:
  bool Startup() override {
    if (!transform_) return false;
    std::vector<Vector3> way;
    way.reserve(points_.size() + 1);
    way.push_back(Read());
    way.insert(way.end(), points_.begin(), points_.end());
    samples_.clear();
    if (type_ == PathType::CatmullRom && way.size() > 2) {
      size_t n = way.size();
      samples_.reserve((n - 1) * static_cast<size_t>(resolution_) + 1);
      samples_.push_back(way[0]);
      for (size_t i = 0; i + 1 < n; ++i) {
        Vector3 p0 = way[i > 0 ? i - 1 : 0], p1 = way[i], p2 = way[i + 1], p3 = way[i + 2 < n ? i + 2 : n - 1];
        for (int k = 1; k <= resolution_; ++k)
          samples_.push_back(k == resolution_ ? p2 : CatmullRom(p0, p1, p2, p3, static_cast<float>(k) / resolution_));
      }
    } else {
      samples_ = std::move(way);
    }
    lengths_.assign(samples_.size(), 0.0f);
    for (size_t i = 1; i < samples_.size(); ++i)
      lengths_[i] = lengths_[i - 1] + Vector3::Distance(samples_[i - 1], samples_[i]);
    return true;
  }
  void Apply(float t) override {
    if (samples_.size() < 2) return;  // an empty path: nothing to move along
    if (t >= 1) {
      Write(samples_.back());
      return;
    }
    float d = Mathf::Clamp01(t) * lengths_.back();
    size_t i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), d) - lengths_.begin());
    if (i >= samples_.size()) {
      Write(samples_.back());
      return;
    }
    if (i == 0) i = 1;
    float span = lengths_[i] - lengths_[i - 1];
    float f = span > 0 ? (d - lengths_[i - 1]) / span : 1.0f;
    Write(Vector3::LerpUnclamped(samples_[i - 1], samples_[i], f));
  }

 private:
  std::vector<Vector3> points_;
  PathType type_;
  int resolution_;
  std::vector<Vector3> samples_;
  std::vector<float> lengths_;
};

class JumpTween final : public TransformTween {
 public:
  JumpTween(Transform* t, Vector3 end, float power, int jumps, float duration)
      : TransformTween(t, false, duration), end_(end), power_(power), jumps_(std::max(1, jumps)) {}

 protected:
  bool Startup() override {
    if (!transform_) return false;
    start_ = Read();
    if (relative()) end_ = start_ + end_;
    return true;
  }
  void Apply(float t) override {
    if (t >= 1) {
      Write(end_);
      return;
    }
    Vector3 p = Vector3::LerpUnclamped(start_, end_, t);
    float phase = t * static_cast<float>(jumps_);
    float s = phase - std::floor(phase);
    p.y += power_ * 4 * s * (1 - s);
    Write(p);
  }

 private:
  Vector3 start_;
  Vector3 end_;
  float power_;
  int jumps_;
};

}  // namespace

// ---- Tweens ----

std::shared_ptr<Tween> Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float end_value,
                                  float duration) {
  return Register(std::make_shared<FloatTween>(std::move(getter), std::move(setter), end_value, duration));
}

std::shared_ptr<Tween> Tweens::DoPath(Transform* target, std::vector<Vector3> points, float duration, PathType type,
                                      PathMode, int resolution, std::optional<Color>) {
  if (!target) throw std::invalid_argument("DoPath: no transform to move");
  return Register(std::make_shared<PathTween>(target, false, std::move(points), duration, type, resolution));
}

std::shared_ptr<Tween> Tweens::DoLocalPath(Transform* target, std::vector<Vector3> points, float duration,
                                           PathType type, PathMode, int resolution, std::optional<Color>) {
  if (!target) throw std::invalid_argument("DoLocalPath: no transform to move");
  return Register(std::make_shared<PathTween>(target, true, std::move(points), duration, type, resolution));
}

std::shared_ptr<Tween> Tweens::DoJump(Transform* target, Vector3 end_value, float power, int jumps, float duration,
                                      bool snapping) {
  if (!target) throw std::invalid_argument("DoJump: no transform to move");
  auto t = Register(std::make_shared<JumpTween>(target, end_value, power, jumps, duration));
  t->SetSnapping(snapping);
  return t;
}

int Tweens::Kill(const Object* target, bool complete) {
  if (!target) return 0;
  Engine* e = Engine::Current();
  if (!e) return 0;
  auto it = Lists().find(e);
  if (it == Lists().end()) return 0;
  // A copy: completion callbacks may start or kill tweens.
  std::vector<std::shared_ptr<Tween>> live = it->second.live;
  int killed = 0;
  for (auto& t : live) {
    if (t->IsActive() && t->target() == target) {
      t->Kill(complete);
      ++killed;
    }
  }
  return killed;
}

size_t Tweens::ActiveCount() {
  Engine* e = Engine::Current();
  if (!e) return 0;
  auto it = Lists().find(e);
  if (it == Lists().end()) return 0;
  return static_cast<size_t>(
      std::count_if(it->second.live.begin(), it->second.live.end(), [](const auto& t) { return t->IsActive(); }));
}

namespace detail {

void UpdateTweens(Engine& engine, float dt) {
  auto it = Lists().find(&engine);
  if (it == Lists().end()) return;
  TweenList& list = it->second;
  if (list.updating) return;
  list.updating = true;
  size_t count = list.live.size();  // tweens made during the update wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<Tween> t = list.live[i];  // a copy: the vector may grow meanwhile
    t->Advance(dt);
  }
  list.updating = false;
  std::vector<std::shared_ptr<Tween>> done;
  std::erase_if(list.live, [&](const auto& t) {
    if (t->IsActive()) return false;
    done.push_back(t);
    return true;
  });
  // Callbacks (and what they hold, Lua functions among them) go now, outside any call.
  for (auto& t : done) TweenList::Drop(*t);
}

void ShutdownTweens(Engine& engine) {
  auto it = Lists().find(&engine);
  if (it == Lists().end()) return;
  std::vector<std::shared_ptr<Tween>> live = std::move(it->second.live);
  Lists().erase(it);
  for (auto& t : live) {
    t->Kill(false);
    TweenList::Drop(*t);
  }
}

}  // namespace detail
void DescribeTweenClasses(ClassTable& table) {
  table.Enum<PathType>("PathType").Value("Linear", PathType::Linear).Value("CatmullRom", PathType::CatmullRom);
  table.Enum<PathMode>("PathMode")
      .Value("Ignore", PathMode::Ignore)
      .Value("Full3D", PathMode::Full3D)
      .Value("TopDown2D", PathMode::TopDown2D)
      .Value("Sidescroller2D", PathMode::Sidescroller2D);
  table.Enum<Ease>("Ease")
      .Value("Unset", Ease::Unset)
      .Value("Linear", Ease::Linear)
      .Value("InSine", Ease::InSine)
      .Value("OutSine", Ease::OutSine)
      .Value("InOutSine", Ease::InOutSine)
      .Value("InQuad", Ease::InQuad)
      .Value("OutQuad", Ease::OutQuad)
      .Value("InOutQuad", Ease::InOutQuad)
      .Value("InCubic", Ease::InCubic)
      .Value("OutCubic", Ease::OutCubic)
      .Value("InOutCubic", Ease::InOutCubic)
      .Value("InQuart", Ease::InQuart)
      .Value("OutQuart", Ease::OutQuart)
      .Value("InOutQuart", Ease::InOutQuart)
      .Value("InQuint", Ease::InQuint)
      .Value("OutQuint", Ease::OutQuint)
      .Value("InOutQuint", Ease::InOutQuint)
      .Value("InExpo", Ease::InExpo)
      .Value("OutExpo", Ease::OutExpo)
      .Value("InOutExpo", Ease::InOutExpo)
      .Value("InCirc", Ease::InCirc)
      .Value("OutCirc", Ease::OutCirc)
      .Value("InOutCirc", Ease::InOutCirc)
      .Value("InBack", Ease::InBack)
      .Value("OutBack", Ease::OutBack)
      .Value("InOutBack", Ease::InOutBack)
      .Value("InBounce", Ease::InBounce)
      .Value("OutBounce", Ease::OutBounce)
      .Value("InOutBounce", Ease::InOutBounce);
  // The chaining setters (SetEase, OnComplete, ...) hand the tween back to scripts and are
  // bound with it (base/engine_tween_lua.cpp).
  table.Describe<Tween>("Tween")
      .Method<&Tween::IsActive>("IsActive")
      .Method<&Tween::IsComplete>("IsComplete")
      .Method<&Tween::IsPlaying>("IsPlaying")
      .Method<&Tween::Duration>("Duration")
      .Method<&Tween::Delay>("Delay")
      .StaticMethod<&Tweens::ActiveCount>("ActiveCount");
}

}  // namespace engine
