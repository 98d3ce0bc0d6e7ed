#pragma once
// What the two currency collect effects (RandomSpeedCollect, RandomRangeCollect) share: the
// holder object, the private templates, the lists of copies that have arrived, the wait for
// a full list, the burst shown at arrival and the final clean-up.
//
// Robustness rules both effects follow:
//   - a negative count counts as 0; a count above kMaxCopies is refused with
//     std::invalid_argument (a Lua error for scripts) before anything is made, so that one
//     call can never take memory without bound (every copy and its burst stay under the
//     holder until the end, so the memory of an effect grows with its count);
//   - a copy whose task cannot finish (its template or copy is gone, its task failed or was
//     stopped) still counts as arrived, so the wait ends, the callback runs once and the
//     clean-up runs;
//   - when the effect cannot finish (its host is deactivated or destroyed, which stops its
//     tasks), whatever it made (templates, holder) is destroyed with its main task;
//   - an error thrown by the callback is logged; the clean-up still runs.
// Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/task.h"

namespace AppFramework::collect {

// The copies that have arrived (or come to rest), in order; an absent entry stands for a copy
// that was lost on the way.
using CopyList = std::vector<engine::Handle<engine::Transform>>;
using CopyListRef = std::shared_ptr<CopyList>;

// A new empty object "parentOfCurrency" under the host's object (local values kept), placed
// at `from` in world space.
engine::GameObject* MakeHolder(engine::Component& host, engine::Vector3 from);

// An inactive private copy of `original` at the scene root; nullptr (and a warning line
// naming the effect and `what`) when it is missing.
engine::Handle<engine::GameObject> MakeTemplate(engine::GameObject* original, const char* effect, const char* what);

// An active copy of `tmpl` under `holder` (local values kept), placed at `at` in world space;
// nullptr when the template or the holder is gone.
engine::GameObject* Spawn(const engine::Handle<engine::GameObject>& tmpl,
                          const engine::Handle<engine::Transform>& holder, engine::Vector3 at);

// Ends once `list` holds `count` entries; tested at once, then once a frame.
engine::Task WaitForCount(CopyListRef list, int count);

// Appends one entry to a list exactly once: the copy's transform when Arrive is called,
// else an absent entry when the guard goes (task failed, stopped or gave up).
class ArrivalMark {
 public:
  explicit ArrivalMark(CopyListRef list) : list_(std::move(list)) {}
  ~ArrivalMark();
  ArrivalMark(const ArrivalMark&) = delete;
  ArrivalMark& operator=(const ArrivalMark&) = delete;
  void Arrive(engine::Transform* copy);

 private:
  CopyListRef list_;
  bool marked_ = false;
};

// What one effect made. Unless Finish() was called, its destructor (the main task ended
// early, or was stopped) destroys the templates and the holder.
class EffectObjects {
 public:
  EffectObjects() = default;
  ~EffectObjects();
  EffectObjects(const EffectObjects&) = delete;
  EffectObjects& operator=(const EffectObjects&) = delete;

  engine::Handle<engine::GameObject> holder;
  engine::Handle<engine::GameObject> item_template;
  engine::Handle<engine::GameObject> burst_template;
  void Finish() { finished_ = true; }

 private:
  bool finished_ = false;
};

// Calls the callback once (if any), logging what it throws.
void RunCallback(const std::function<void()>& callback, const char* effect);

// The end both effects share, awaited by the main task once the last copies are on their
// way: waits (WaitForCount, as a task of `host`) until `done` holds `count` entries; then
// destroys the templates still there (the item template, then the burst template), runs the
// callback once and drops it, waits one second of game time, and destroys the holder with
// everything under it and marks `made` finished. Stopped on the way, `made` cleans up as usual.
// What it takes by reference are the main task's locals: await it at once.
engine::Task FinishEffect(engine::Component& host, const CopyListRef& done, int count, EffectObjects& made,
                          std::function<void()>& callback, const char* effect);

// The most copies one effect makes.
constexpr int kMaxCopies = 10000;

// Bounds for script numbers: counts below 0 are 0; a count above kMaxCopies throws
// std::invalid_argument naming `effect`; seconds that are negative or not finite are 0.
int Count(int count, const char* effect);
float Seconds(float seconds);
// True when a glide of `seconds` takes time; otherwise (0, negative, not finite) it is instant.
bool Glides(float seconds);

}  // namespace AppFramework::collect
