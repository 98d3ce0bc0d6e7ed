/*
 * Registers the extension operations as methods on the engine's GameObject class, so that scripts
 * call them directly on an object. Event properties get setter and remover pairs generated by
 * macros, while irregular names are written out by hand. Follower and scene-loading calls pass
 * through Forward, which fetches the component and then invokes the chosen operation on it. The
 * whole table is built through one class builder, so every script name here shares a single
 * namespace.
 */
#include "bridge/scene_object_extensions_lua.h"

#include "bridge/event_forwarders.h"
#include "bridge/followers.h"
#include "bridge/load_scene_ext_behaviour.h"
#include "bridge/scene_object_extensions.h"
#include "bridge/start_ext_behaviour.h"
#include "platform/engine/objects/game_object.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {
using namespace Extends;
using X = SceneObjectExtensions;
}  // namespace

void BindSceneObjectExtensions(luart::LuaState& state) {
  auto go = luart::Module(state, luart::kEngineModule).Class<engine::GameObject>("GameObject");
// The getter's name is pasted together from get and the class name, so a class fits this macro
// only if it has a getter of exactly that form.
#define EXT_PAIR(T, Prop, Name, RemoveName)                                              \
  go.Method<&X::Set<T, &T::Prop, &T::get##T>>(Name).Method<&X::Remove<T, &T::Prop, &T::get##T>>(RemoveName)
  // Names: the property, and the property with "_Remove" before its "_Lua".
#define EXT_ROW(T, Base) EXT_PAIR(T, Base##_Lua, #Base "_Lua", #Base "_Remove_Lua")
  // This row registers OnBeginDrag_Lua, which assigns DragExtBehaviour::OnBeginDrag_Lua through
  // getDragExtBehaviour, and OnBeginDrag_Remove_Lua, which clears it. Rows naming the same class
  // use the same getter, while each keeps a property of its own.
  EXT_ROW(DragExtBehaviour, OnBeginDrag);
  EXT_ROW(DragExtBehaviour, OnDrag);
  EXT_ROW(DragExtBehaviour, OnEndDrag);
  EXT_ROW(PointerExtBehaviour, OnPointerEnter);
  EXT_ROW(PointerExtBehaviour, OnPointerExit);
  EXT_ROW(PointerExtBehaviour, OnPointerDown);
  EXT_ROW(PointerExtBehaviour, OnPointerUp);
  EXT_ROW(PointerExtBehaviour, OnPointerClick);
  // The lower-case a comes from the property's own spelling, and scripts must use it as well:
  // Onacceleration_Lua.
  EXT_ROW(AccelerationExtBehaviour, Onacceleration);
  EXT_ROW(Collision2DExtBehaviour, OnCollisionEnter2D);
  EXT_ROW(Collision2DExtBehaviour, OnCollisionStay2D);
  EXT_ROW(Collision2DExtBehaviour, OnCollisionExit2D);
  EXT_ROW(Trigger2DExtBehaviour, OnTriggerEnter2D);
  EXT_ROW(Trigger2DExtBehaviour, OnTriggerStay2D);
  EXT_ROW(Trigger2DExtBehaviour, OnTriggerExit2D);
  EXT_ROW(CollisionExtBehaviour, OnCollisionEnter);
  EXT_ROW(CollisionExtBehaviour, OnCollisionStay);
  EXT_ROW(CollisionExtBehaviour, OnCollisionExit);
  EXT_ROW(TriggerExtBehaviour, OnTriggerEnter);
  EXT_ROW(TriggerExtBehaviour, OnTriggerStay);
  EXT_ROW(TriggerExtBehaviour, OnTriggerExit);
  // The three update events belong to three separate classes, so registering a handler for one
  // does not involve the components of the other two.
  EXT_ROW(UpdateExtBehaviour, Update);
  EXT_ROW(FixedUpdateExtBehaviour, FixedUpdate);
  EXT_ROW(LateUpdateExtBehaviour, LateUpdate);
  EXT_ROW(VisibleExtBehaviour, OnBecameVisible);
  EXT_ROW(VisibleExtBehaviour, OnBecameInvisible);
#undef EXT_ROW
#undef EXT_PAIR
  // These are spelled out because the macros do not fit: focus and pause get a setter alone, and
  // AnimationExt has a getter and a property whose names differ from the pattern. The two
  // component getters that follow are bound directly, without Forward, so they are not limited to
  // void operations.
  go.Method<&X::Set<CommonExtBehaviour, &CommonExtBehaviour::OnApplicationFocus_Lua,
                    &CommonExtBehaviour::getCommonExtBehaviour>>("OnApplicationFocus_Lua")
      .Method<&X::Set<CommonExtBehaviour, &CommonExtBehaviour::OnApplicationPause_Lua,
                      &CommonExtBehaviour::getCommonExtBehaviour>>("OnApplicationPause_Lua")
      .Method<&X::Set<AnimationExt, &AnimationExt::Event_Lua, &AnimationExt::getAnimationExtBehaviour>>(
          "AnimationEvent_Lua")
      .Method<&X::Remove<AnimationExt, &AnimationExt::Event_Lua, &AnimationExt::getAnimationExtBehaviour>>(
          "AnimationEvent_Remove_Lua")
      .Method<&OnDestroyExtBehaviour::getOnDestroyExtBehaviour>("getOnDestroyExtBehaviour")
      .Method<&StartExtBehaviour::getStartExtBehaviour>("getStartExtBehaviour")
      .Method<&X::setLuaTable>("setLuaTable")
      .Method<&X::getLuaTable>("getLuaTable")
      .Method<&X::addSchedule>("addSchedule")
      .Method<&X::setEatTouch>("setEatTouch")
      .Method<&X::setSortingOrder>("setSortingOrder")
      .Method<&X::getSortingOrder>("getSortingOrder")
      .Method<&X::stopParticleEmission>("stopParticleEmission")
      .Method<&X::playParticleEmission>("playParticleEmission")
      .Method<&X::getParticleMaxLeftTime>("getParticleMaxLeftTime")
      .Method<&X::stopParticleEmissionAndReturnMaxLeftTime>("stopParticleEmissionAndReturnMaxLeftTime")
      .Method<&X::Forward<&LoadSceneExtBehaviour::getLoadSceneExtBehaviour, &LoadSceneExtBehaviour::LoadScene>::Call>(
          "LoadScene")
      .Method<&X::Forward<&LoadSceneExtBehaviour::getLoadSceneExtBehaviour, &LoadSceneExtBehaviour::LoadSceneAsync>::Call>(
          "LoadSceneAsync");

  using P = PositionOffectExtBehaviour;
  using R = RotationOffectExtBehaviour;
  using S = ScaleOffectExtBehaviour;
  // The getters are constants because Forward takes them as template arguments, which must be
  // known at compile time.
  constexpr auto getP = &P::getPositionOffectExtBehaviour;
  constexpr auto getR = &R::getRotationOffectExtBehaviour;
  constexpr auto getS = &S::getScaleOffectExtBehaviour;
  // Forward derives the script arguments from each operation's signature and returns nothing to
  // the script. RefreshInLateUpdate exists on both the position and the rotation follower, so its
  // script names carry a prefix to stay distinct on the one class. KeepSameRotation is likewise
  // published under another name, KeepRotationSame; renaming a method in C++ leaves the script
  // name unchanged, since that is the string given here.
  go.Method<&X::Forward<getP, &P::KeepPositionOffest>::Call>("KeepPositionOffest")
      .Method<&X::Forward<getP, &P::KeepScreenPositionOffest>::Call>("KeepScreenPositionOffest")
      .Method<&X::Forward<getP, &P::KeepPositionFollow>::Call>("KeepPositionFollow")
      .Method<&X::Forward<getP, &P::StopPositionAction>::Call>("StopPositionAction")
      .Method<&X::Forward<getP, &P::RefreshInLateUpdate>::Call>("PositionAction_RefreshInLateUpdate")
      .Method<&X::Forward<getR, &R::KeepSameRotation>::Call>("KeepRotationSame")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Forward>::Call>("KeepRotationOffest_Forward")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Back>::Call>("KeepRotationOffest_Back")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Up>::Call>("KeepRotationOffest_Up")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Down>::Call>("KeepRotationOffest_Down")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Right>::Call>("KeepRotationOffest_Right")
      .Method<&X::Forward<getR, &R::KeepRotationOffest_Left>::Call>("KeepRotationOffest_Left")
      .Method<&X::Forward<getR, &R::StopRotationAction>::Call>("StopRotationAction")
      .Method<&X::Forward<getR, &R::RefreshInLateUpdate>::Call>("RotationAction_RefreshInLateUpdate")
      .Method<&X::Forward<getS, &S::KeepScaleOffest>::Call>("KeepScaleOffest")
      .Method<&X::Forward<getS, &S::StopScaleAction>::Call>("StopScaleAction");
}

}  // namespace AppFramework
