#pragma once
// TimerExtBehaviour: Lua timers owned by one scene object, advanced on the object's own
// per-frame pass (so only while it is active and the component enabled), on scaled game time
// or, per timer, on unscaled time. The records are CountTimerInfo (resources/timer_manager.h),
// shared with the scripts that made them.
//
// Step, once a frame: the records present at its start are visited once each, in creation
// order (records added by a called function wait for the next step):
//   - looptime 0: the function is released and the record removed;
//   - otherwise the frame time (unscaled when isunscale) is added to Countdown_time; when it
//     reaches `second` the record fires at most once: both counters become the sum minus
//     `second`, a positive looptime goes down by one, and the function (when alive) is called
//     with the time counted since the previous firing.
// A Lua error leaves the step (the engine logs it); the firing record was already updated and
// the later records get their turn in the next step, which begins with the record after the
// failing one and comes round to the failing one last (then the order is creation order
// again). So a timer whose function fails at every firing cannot keep the others from running.
// The walk holds each record (and its function) for the call, and stops when the function
// destroyed the component.
//
// Destruction defers the release of the functions of the records still held by one tick of the
// timer service (TimerManager::Schedule, interval 0, once): the scheduled action owns the
// records it releases, so it is harmless after the component is gone, and releasing after the
// Lua state closed does nothing. Without a live timer service nothing is released then (the
// handles go when the last holder drops them).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager.h"

namespace engine {
class ClassTable;
class GameObject;
}

namespace Extends {

class TimerExtBehaviour : public engine::Component {
 public:
  std::string TypeName() const override { return "TimerExtBehaviour"; }
  static TimerExtBehaviour* getTimerExtBehaviour(engine::GameObject* object);

  std::vector<std::shared_ptr<AppFramework::CountTimerInfo>> mTimers;

  std::shared_ptr<AppFramework::CountTimerInfo> addSchedule(float interval, int32_t count, luart::LuaFunction func,
                                                            bool unscaled);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  // Visits one record of the step at `i`; false when the walk must stop (the component went).
  bool Visit(size_t& i, size_t& end, engine::Handle<engine::Component>& self);
  // Where the next step begins: the position after a record whose function raised an error
  // (0 after a step that ended normally).
  size_t resume_at_ = 0;
};

// Describes TimerExtBehaviour (no saved fields) in the class table.
void DescribeTimerExtBehaviour(engine::ClassTable& table);

}  // namespace Extends
