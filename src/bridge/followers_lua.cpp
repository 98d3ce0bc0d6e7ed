/*
 * Publishes the follower, timer and scene-loading components to Lua under one module, Extends.
 * BindFollowers makes a single pass over the given state: the three enumerations, then
 * FollowerBase, then the classes that name it as their base, and last two components that derive
 * from engine::Component directly. Each registration only pairs a script name with a C++ member,
 * so the behaviour itself lives in the bound classes.
 */
#include "bridge/followers_lua.h"

#include "bridge/followers.h"
#include "bridge/load_scene_ext_behaviour.h"
#include "bridge/timer_ext_behaviour.h"
#include "platform/engine/objects/game_object.h"
#include "platform/lua/luart.h"

namespace Extends {

// The quoted strings are what scripts use, and they are independent of the C++ names. A member can
// be renamed in C++ as long as its string stays; changing a string breaks the scripts that use it.
void BindFollowers(luart::LuaState& state) {
  luart::Module ext(state, "Extends");
  using P = PositionOffectExtBehaviour;
  using R = RotationOffectExtBehaviour;
  using S = ScaleOffectExtBehaviour;
  // Values come from the enumerators themselves, so reordering them in C++ carries over to
  // scripts. A new enumerator stays unknown to scripts until it gets a Value entry here.
  ext.Enum<PositionOffectType>("PositionOffectType")
      .Value("Null", PositionOffectType::Null)
      .Value("KeepOffset", PositionOffectType::KeepOffset)
      .Value("Follow", PositionOffectType::Follow)
      .Value("ScreenKeepOffset", PositionOffectType::ScreenKeepOffset);
  ext.Enum<RotationOffectType>("RotationOffectType")
      .Value("Null", RotationOffectType::Null)
      .Value("KeppSameRotation", RotationOffectType::KeppSameRotation)
      .Value("Forward", RotationOffectType::Forward)
      .Value("Up", RotationOffectType::Up)
      .Value("Right", RotationOffectType::Right)
      .Value("Back", RotationOffectType::Back)
      .Value("Down", RotationOffectType::Down)
      .Value("Left", RotationOffectType::Left);
  ext.Enum<ScaleOffectType>("ScaleOffectType")
      .Value("Null", ScaleOffectType::Null)
      .Value("KeppScaleOffset", ScaleOffectType::KeppScaleOffset);

  // Property takes a reader and then a writer. Naming the field twice gives scripts both, while a
  // single argument, as for mOt or mSpeed below, registers the reader alone.
  ext.Class<FollowerBase, engine::Component>("FollowerBase")
      .Property<&FollowerBase::mRefresh_inLateUpdate, &FollowerBase::mRefresh_inLateUpdate>("mRefresh_inLateUpdate")
      .Method<&FollowerBase::RefreshInLateUpdate>("RefreshInLateUpdate");
  // No constructor is registered for this class or the ones below; the static get function is the
  // way to an instance that is offered here.
  ext.Class<P, FollowerBase>("PositionOffectExtBehaviour")
      .StaticMethod<&P::getPositionOffectExtBehaviour>("getPositionOffectExtBehaviour")
      .Method<&P::KeepPositionOffest>("KeepPositionOffest")
      .Method<&P::KeepPositionFollow>("KeepPositionFollow")
      .Method<&P::KeepScreenPositionOffest>("KeepScreenPositionOffest")
      .Method<&P::StopPositionAction>("StopPositionAction")
      .Method<&P::removeSuccessfollow_Lua>("removeSuccessfollow_Lua")
      .Method<&P::removeMissdes_Lua>("removeMissdes_Lua")
      .Property<&P::mOt>("mOt")
      .Property<&P::mSpeed>("mSpeed")
      .Property<&P::mArriveDistance>("mArriveDistance")
      .Property<&P::mSuccessfollow_Lua, &P::mSuccessfollow_Lua>("mSuccessfollow_Lua")
      .Property<&P::mMissdes_Lua, &P::mMissdes_Lua>("mMissdes_Lua");
  ext.Class<R, FollowerBase>("RotationOffectExtBehaviour")
      .StaticMethod<&R::getRotationOffectExtBehaviour>("getRotationOffectExtBehaviour")
      .Method<&R::KeepSameRotation>("KeepSameRotation")
      .Method<&R::KeepRotationOffest_Forward>("KeepRotationOffest_Forward")
      .Method<&R::KeepRotationOffest_Up>("KeepRotationOffest_Up")
      .Method<&R::KeepRotationOffest_Right>("KeepRotationOffest_Right")
      .Method<&R::KeepRotationOffest_Back>("KeepRotationOffest_Back")
      .Method<&R::KeepRotationOffest_Down>("KeepRotationOffest_Down")
      .Method<&R::KeepRotationOffest_Left>("KeepRotationOffest_Left")
      .Method<&R::StopRotationAction>("StopRotationAction")
      .Property<&R::mOt>("mOt")
      .Property<&R::mLocalFollow>("mLocalFollow");
  ext.Class<S, FollowerBase>("ScaleOffectExtBehaviour")
      .StaticMethod<&S::getScaleOffectExtBehaviour>("getScaleOffectExtBehaviour")
      .Method<&S::KeepScaleOffest>("KeepScaleOffest")
      .Method<&S::StopScaleAction>("StopScaleAction")
      .Property<&S::mOt>("mOt");
  // The base is engine::Component and not FollowerBase, so RefreshInLateUpdate and
  // mRefresh_inLateUpdate are not inherited here.
  ext.Class<TimerExtBehaviour, engine::Component>("TimerExtBehaviour")
      .StaticMethod<&TimerExtBehaviour::getTimerExtBehaviour>("getTimerExtBehaviour")
      .Method<&TimerExtBehaviour::addSchedule>("addSchedule");
  ext.Class<LoadSceneExtBehaviour, engine::Component>("LoadSceneExtBehaviour")
      .StaticMethod<&LoadSceneExtBehaviour::getLoadSceneExtBehaviour>("getLoadSceneExtBehaviour")
      .Method<&LoadSceneExtBehaviour::LoadScene>("LoadScene")
      .Method<&LoadSceneExtBehaviour::LoadSceneAsync>("LoadSceneAsync");
}

}  // namespace Extends
