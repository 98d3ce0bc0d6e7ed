#pragma once
// What scripts see of the followers and the per-object timers (module Extends):
//   PositionOffectExtBehaviour  getPositionOffectExtBehaviour(obj), KeepPositionOffest,
//                               KeepPositionFollow, KeepScreenPositionOffest, StopPositionAction,
//                               RefreshInLateUpdate, removeSuccessfollow_Lua, removeMissdes_Lua;
//                               mRefresh_inLateUpdate, mOt, mSpeed, mArriveDistance,
//                               mSuccessfollow_Lua, mMissdes_Lua
//   RotationOffectExtBehaviour  getRotationOffectExtBehaviour(obj), KeepSameRotation, the six
//                               KeepRotationOffest_ operations, StopRotationAction,
//                               RefreshInLateUpdate; mRefresh_inLateUpdate, mOt, mLocalFollow
//   ScaleOffectExtBehaviour     getScaleOffectExtBehaviour(obj), KeepScaleOffest,
//                               StopScaleAction, RefreshInLateUpdate; mOt
//   TimerExtBehaviour           getTimerExtBehaviour(obj), addSchedule(interval, count, fn,
//                               unscaled) returning the CountTimerInfo
//   PositionOffectType, RotationOffectType, ScaleOffectType   enumerations
namespace luart {
class LuaState;
}

namespace Extends {

void BindFollowers(luart::LuaState& state);

}  // namespace Extends
