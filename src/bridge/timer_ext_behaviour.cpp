#include "bridge/timer_ext_behaviour.h"

#include "bridge/ext_behaviour.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/time.h"

namespace Extends {

using AppFramework::CountTimerInfo;

TimerExtBehaviour* TimerExtBehaviour::getTimerExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<TimerExtBehaviour>(o);
}

std::shared_ptr<CountTimerInfo> TimerExtBehaviour::addSchedule(float interval, int32_t count, luart::LuaFunction func,
                                                               bool unscaled) {
  auto record = std::make_shared<CountTimerInfo>(interval, count, std::move(func), unscaled);
  mTimers.push_back(record);
  return record;
}

// One record at position i of a walk that ends before position `end`: a finished record is
// removed (the walk's end moves down with the records after it), any other one counts and may
// fire. While its function runs, resume_at_ names the position after it, so that an error that
// leaves the step makes the next step begin there.
bool TimerExtBehaviour::Visit(size_t& i, size_t& end, engine::Handle<engine::Component>& self) {
  std::shared_ptr<CountTimerInfo> r = mTimers[i];
  if (r->looptime == 0) {
    r->func.Dispose();
    mTimers.erase(mTimers.begin() + static_cast<std::ptrdiff_t>(i));
    --end;
    return true;
  }
  r->Countdown_time += r->isunscale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  if (r->Countdown_time >= r->second) {
    float t = r->Countdown_time;
    float last = r->Last_Countdown_time;
    r->Countdown_time = r->Last_Countdown_time = t - r->second;
    if (r->looptime > 0) --r->looptime;
    resume_at_ = i + 1;
    CallLua(r->func, t - last);
    if (!self || mTimers.empty()) return false;
    resume_at_ = 0;
  }
  ++i;
  return true;
}

void TimerExtBehaviour::Update() {
  // The records present now, from the resume point to the end, then those before it.
  size_t n = mTimers.size();
  size_t first = resume_at_ < n ? resume_at_ : 0;
  resume_at_ = 0;
  engine::Handle<engine::Component> self(this);
  for (size_t i = first; i < n && i < mTimers.size();)
    if (!Visit(i, n, self)) return;
  for (size_t i = 0, end = first; i < end && i < mTimers.size();)
    if (!Visit(i, end, self)) return;
}

void TimerExtBehaviour::OnDestroy() {
  if (mTimers.empty()) return;
  // The action owns the records: it outlives the component safely.
  AppFramework::TimerManager::Schedule(0, 1, [timers = mTimers](float) {
    for (const auto& r : timers)
      if (!r->func.empty()) r->func.Dispose();
  });
}

void DescribeTimerExtBehaviour(engine::ClassTable& table) {
  table.Describe<TimerExtBehaviour, engine::Component>("TimerExtBehaviour").ScriptModule("Extends");
}

}  // namespace Extends
