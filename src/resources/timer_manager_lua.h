#pragma once
// What scripts see of the timer service.
//
//   AppFramework.TimerManager
//     Instanse                          the live manager or nil (read-only)
//     mgr:addSchedule(second, looptime, func)
//                                       schedules func(elapsed) (looptime cut to an integer;
//                                       negative: for ever) and returns the TimerEntry
//   AppFramework.TimerEntry             second, looptime, Countdown_time, Last_Countdown_time
//                                       (read-only) and entry:Stop()
//   Extends.CountTimerInfo
//     CountTimerInfo.New(second, looptime, func, isunscale)
//                                       exactly four arguments: a number, a number (cut to an
//                                       integer), a function and a boolean; anything else
//                                       raises "invalid arguments to method:
//                                       Extends.CountTimerInfo.New"
//     info:remove()                     sets looptime to 0
//     second, looptime, Countdown_time, Last_Countdown_time, func, isunscale
//                                       read-write fields
//
// A script callback that raises an error ends the manager's walk with that error (the engine
// logs it); its record stays registered. A callback whose Lua state has been closed is
// skipped silently. The callback's handle is released when its record is dropped.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindTimerManager(luart::LuaState& state);

}  // namespace AppFramework
