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

void TimerExtBehaviour::Update() {
  size_t n = mTimers.size();
  engine::Handle<engine::Component> self(this);
  for (size_t i = 0; i < n && i < mTimers.size();) {
    std::shared_ptr<CountTimerInfo> r = mTimers[i];
    if (r->looptime == 0) {
      r->func.Dispose();
      mTimers.erase(mTimers.begin() + static_cast<std::ptrdiff_t>(i));
      --n;
      continue;
    }
    r->Countdown_time += r->isunscale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    if (r->Countdown_time >= r->second) {
      float t = r->Countdown_time;
      float last = r->Last_Countdown_time;
      r->Countdown_time = r->Last_Countdown_time = t - r->second;
      if (r->looptime > 0) --r->looptime;
      CallLua(r->func, t - last);
      if (!self || mTimers.empty()) return;
    }
    ++i;
  }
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
