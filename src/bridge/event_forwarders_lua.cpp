/*
 * Registers the forwarder components in a Lua state, under the module Extends, so that scripts can
 * fetch one for a game object and hang their handlers on it. BindEventForwarders works class by
 * class: it opens a class builder, adds the static get function, then exposes the members a script
 * may set. Members that hold a single Lua value become plain properties, while members that hold a
 * list of listeners go through ListenerListMember. Nothing is kept here between calls: the result
 * lives in the Lua state passed in.
 */
#include "bridge/event_forwarders_lua.h"

#include "bridge/bridge_classes.h"
#include "bridge/event_forwarders.h"
#include "bridge/listener_list_lua.h"
#include "bridge/start_ext_behaviour.h"
#include "platform/engine/objects/class_description.h"
#include "platform/lua/described.h"
#include "platform/lua/luart.h"

namespace Extends {
namespace {

using engine::Component;

// Fixes Component as the Lua base of each forwarder, so T has to derive from engine::Component.
// The returned builder is what the chained calls below work on, and name is the key under which
// scripts find the class in Extends.
template <class T>
luart::ClassBuilder<T, Component> ForwarderClass(luart::Module& module, const char* name) {
  return module.Class<T, Component>(name);
}

}  // namespace

void BindEventForwarders(luart::LuaState& state) {
  luart::Module ext(state, "Extends");
// Expands to a chained call, so it can only follow a builder expression, and the semicolon belongs
// after the last one. The same member pointer serves for reading and writing, and #name makes the
// Lua key equal to the C++ member: EXT_FN(UpdateExtBehaviour, Update_Lua) gives the property
// "Update_Lua". Renaming such a member therefore renames it for scripts too.
#define EXT_FN(T, name) .Property<&T::name, &T::name>(#name)
  ForwarderClass<AccelerationExtBehaviour>(ext, "AccelerationExtBehaviour")
      .StaticMethod<&AccelerationExtBehaviour::getAccelerationExtBehaviour>("getAccelerationExtBehaviour")
      EXT_FN(AccelerationExtBehaviour, Onacceleration_Lua);
  // Binds what the class table holds for AnimationExt before the block below adds the get function
  // and the handler property. The result of Find is dereferenced at once, so AnimationExt must
  // already be described in BridgeClasses when this runs.
  luart::BindDescribedClass(state, *AppFramework::BridgeClasses().Find<AnimationExt>());  // Event
  ForwarderClass<AnimationExt>(ext, "AnimationExt")
      .StaticMethod<&AnimationExt::getAnimationExtBehaviour>("getAnimationExtBehaviour")
      EXT_FN(AnimationExt, Event_Lua);
  ForwarderClass<Collision2DExtBehaviour>(ext, "Collision2DExtBehaviour")
      .StaticMethod<&Collision2DExtBehaviour::getCollision2DExtBehaviour>("getCollision2DExtBehaviour")
      EXT_FN(Collision2DExtBehaviour, OnCollisionEnter2D_Lua)
      EXT_FN(Collision2DExtBehaviour, OnCollisionStay2D_Lua)
      EXT_FN(Collision2DExtBehaviour, OnCollisionExit2D_Lua);
  ForwarderClass<CollisionExtBehaviour>(ext, "CollisionExtBehaviour")
      .StaticMethod<&CollisionExtBehaviour::getCollisionExtBehaviour>("getCollisionExtBehaviour")
      EXT_FN(CollisionExtBehaviour, OnCollisionEnter_Lua)
      EXT_FN(CollisionExtBehaviour, OnCollisionStay_Lua)
      EXT_FN(CollisionExtBehaviour, OnCollisionExit_Lua);
  ForwarderClass<Trigger2DExtBehaviour>(ext, "Trigger2DExtBehaviour")
      .StaticMethod<&Trigger2DExtBehaviour::getTrigger2DExtBehaviour>("getTrigger2DExtBehaviour")
      EXT_FN(Trigger2DExtBehaviour, OnTriggerEnter2D_Lua)
      EXT_FN(Trigger2DExtBehaviour, OnTriggerExit2D_Lua)
      EXT_FN(Trigger2DExtBehaviour, OnTriggerStay2D_Lua);
  ForwarderClass<TriggerExtBehaviour>(ext, "TriggerExtBehaviour")
      .StaticMethod<&TriggerExtBehaviour::getTriggerExtBehaviour>("getTriggerExtBehaviour")
      EXT_FN(TriggerExtBehaviour, OnTriggerEnter_Lua)
      EXT_FN(TriggerExtBehaviour, OnTriggerExit_Lua)
      EXT_FN(TriggerExtBehaviour, OnTriggerStay_Lua);
  ForwarderClass<UpdateExtBehaviour>(ext, "UpdateExtBehaviour")
      .StaticMethod<&UpdateExtBehaviour::getUpdateExtBehaviour>("getUpdateExtBehaviour")
      EXT_FN(UpdateExtBehaviour, Update_Lua);
  ForwarderClass<LateUpdateExtBehaviour>(ext, "LateUpdateExtBehaviour")
      .StaticMethod<&LateUpdateExtBehaviour::getLateUpdateExtBehaviour>("getLateUpdateExtBehaviour")
      EXT_FN(LateUpdateExtBehaviour, LateUpdate_Lua);
  ForwarderClass<FixedUpdateExtBehaviour>(ext, "FixedUpdateExtBehaviour")
      .StaticMethod<&FixedUpdateExtBehaviour::getFixedUpdateExtBehaviour>("getFixedUpdateExtBehaviour")
      EXT_FN(FixedUpdateExtBehaviour, FixedUpdate_Lua);
  ForwarderClass<VisibleExtBehaviour>(ext, "VisibleExtBehaviour")
      .StaticMethod<&VisibleExtBehaviour::getVisibleExtBehaviour>("getVisibleExtBehaviour")
      EXT_FN(VisibleExtBehaviour, OnBecameInvisible_Lua)
      EXT_FN(VisibleExtBehaviour, OnBecameVisible_Lua);
  ForwarderClass<CommonExtBehaviour>(ext, "CommonExtBehaviour")
      .StaticMethod<&CommonExtBehaviour::getCommonExtBehaviour>("getCommonExtBehaviour")
      EXT_FN(CommonExtBehaviour, OnApplicationFocus_Lua)
      EXT_FN(CommonExtBehaviour, OnApplicationPause_Lua);
  ForwarderClass<DragExtBehaviour>(ext, "DragExtBehaviour")
      .StaticMethod<&DragExtBehaviour::getDragExtBehaviour>("getDragExtBehaviour")
      EXT_FN(DragExtBehaviour, OnBeginDrag_Lua)
      EXT_FN(DragExtBehaviour, OnDrag_Lua)
      EXT_FN(DragExtBehaviour, OnEndDrag_Lua);
  ForwarderClass<PointerExtBehaviour>(ext, "PointerExtBehaviour")
      .StaticMethod<&PointerExtBehaviour::getPointerExtBehaviour>("getPointerExtBehaviour")
      EXT_FN(PointerExtBehaviour, OnPointerEnter_Lua)
      EXT_FN(PointerExtBehaviour, OnPointerExit_Lua)
      EXT_FN(PointerExtBehaviour, OnPointerDown_Lua)
      EXT_FN(PointerExtBehaviour, OnPointerUp_Lua)
      EXT_FN(PointerExtBehaviour, OnPointerClick_Lua);
  // luatable holds a table rather than a function. The macro still fits, because it needs only a
  // member pointer and leaves the conversion to the member's type.
  ForwarderClass<LuaTableExtBehaviour>(ext, "LuaTableExtBehaviour")
      .StaticMethod<&LuaTableExtBehaviour::getLuaTableExtBehaviour>("getLuaTableExtBehaviour")
      EXT_FN(LuaTableExtBehaviour, luatable);
#undef EXT_FN
  // The builder gets a name here because ListenerListMember is a free function that takes it as an
  // argument, so it can't be part of a chain.
  auto on_destroy = ForwarderClass<OnDestroyExtBehaviour>(ext, "OnDestroyExtBehaviour");
  on_destroy.StaticMethod<&OnDestroyExtBehaviour::getOnDestroyExtBehaviour>("getOnDestroyExtBehaviour");
  // A _Lua property holds one function, and a second assignment replaces the first. A listener
  // list lets several scripts register on the same component.
  ListenerListMember<&OnDestroyExtBehaviour::mOnDestroyListeners>(on_destroy, "mOnDestroyListeners");

  auto start = ForwarderClass<StartExtBehaviour>(ext, "StartExtBehaviour");
  start.StaticMethod<&StartExtBehaviour::getStartExtBehaviour>("getStartExtBehaviour");
  ListenerListMember<&StartExtBehaviour::mStartListeners>(start, "mStartListeners");
  ListenerListMember<&StartExtBehaviour::mOnEnableListeners>(start, "mOnEnableListeners");
  ListenerListMember<&StartExtBehaviour::mOnDisableListeners>(start, "mOnDisableListeners");
}

}  // namespace Extends
