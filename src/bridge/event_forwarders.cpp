/*
 * Turns engine callbacks into Lua calls: an override passes its argument to CallLua together with
 * the slot a script has filled. A script gets the component from the class's static getter and
 * then assigns the slots, which are read again at every event, so a new function takes effect from
 * the next one. The update, late-update and fixed-update forwarders also offer their call through
 * frame_function, beside the virtual method. OnDestroyExtBehaviour raises a listener list instead
 * of calling a slot, and LuaTableExtBehaviour handles no event at all. DescribeEventForwarders
 * enters all these classes in the class table.
 */
#include "bridge/event_forwarders.h"

#include "bridge/ext_behaviour.h"
#include "platform/engine/files/input.h"
#include "platform/engine/objects/class_description.h"

namespace Extends {

AccelerationExtBehaviour* AccelerationExtBehaviour::getAccelerationExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<AccelerationExtBehaviour>(o);
}
void AccelerationExtBehaviour::Awake() { ShareFrameCallBatch(this); }
// This class does not override frame_function, so its per-frame work, including the test that
// spares the sensor read, lives in this method alone.
void AccelerationExtBehaviour::Update() {
  if (!Onacceleration_Lua.IsAlive()) return;  // no function: the sensor is not read
  CallLua(Onacceleration_Lua, engine::Input::acceleration());
}

AnimationExt* AnimationExt::getAnimationExtBehaviour(engine::GameObject* o) { return GetOrAdd<AnimationExt>(o); }
// Animation events find this method by the text "Event" given in DescribeEventForwarders, so that
// string must stay even if the C++ method is renamed.
void AnimationExt::Event(const std::string& text) { CallLua(Event_Lua, text); }

Collision2DExtBehaviour* Collision2DExtBehaviour::getCollision2DExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<Collision2DExtBehaviour>(o);
}
// The contact is passed on as the shared pointer itself, not as a bare reference to the record, so
// the receiving side can share its ownership.
void Collision2DExtBehaviour::OnCollisionEnter2D(const std::shared_ptr<engine::Collision2D>& c) {
  CallLua(OnCollisionEnter2D_Lua, c);
}
void Collision2DExtBehaviour::OnCollisionStay2D(const std::shared_ptr<engine::Collision2D>& c) {
  CallLua(OnCollisionStay2D_Lua, c);
}
void Collision2DExtBehaviour::OnCollisionExit2D(const std::shared_ptr<engine::Collision2D>& c) {
  CallLua(OnCollisionExit2D_Lua, c);
}

CollisionExtBehaviour* CollisionExtBehaviour::getCollisionExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<CollisionExtBehaviour>(o);
}
void CollisionExtBehaviour::OnCollisionEnter(const std::shared_ptr<engine::Collision>& c) {
  CallLua(OnCollisionEnter_Lua, c);
}
void CollisionExtBehaviour::OnCollisionStay(const std::shared_ptr<engine::Collision>& c) {
  CallLua(OnCollisionStay_Lua, c);
}
void CollisionExtBehaviour::OnCollisionExit(const std::shared_ptr<engine::Collision>& c) {
  CallLua(OnCollisionExit_Lua, c);
}

Trigger2DExtBehaviour* Trigger2DExtBehaviour::getTrigger2DExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<Trigger2DExtBehaviour>(o);
}
// Unlike the collision records, the other collider comes as a plain pointer, which carries no
// ownership.
void Trigger2DExtBehaviour::OnTriggerEnter2D(engine::Collider2D* other) { CallLua(OnTriggerEnter2D_Lua, other); }
void Trigger2DExtBehaviour::OnTriggerExit2D(engine::Collider2D* other) { CallLua(OnTriggerExit2D_Lua, other); }
void Trigger2DExtBehaviour::OnTriggerStay2D(engine::Collider2D* other) {
  // Enter and exit use CallLua, stay the looser test. Using CallLua here too would silence the
  // error that a function from a closed state logs at every step. The contact-stay events of the
  // collision forwarders do use CallLua.
  CallLuaIfReferenced(OnTriggerStay2D_Lua, other);
}

TriggerExtBehaviour* TriggerExtBehaviour::getTriggerExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<TriggerExtBehaviour>(o);
}
void TriggerExtBehaviour::OnTriggerEnter(engine::Collider* other) { CallLua(OnTriggerEnter_Lua, other); }
void TriggerExtBehaviour::OnTriggerExit(engine::Collider* other) { CallLua(OnTriggerExit_Lua, other); }
void TriggerExtBehaviour::OnTriggerStay(engine::Collider* other) { CallLuaIfReferenced(OnTriggerStay_Lua, other); }

UpdateExtBehaviour* UpdateExtBehaviour::getUpdateExtBehaviour(engine::GameObject* o) {
  // The Awake variant of get-or-add also runs the wake-up step, and for this class that means
  // Awake() and its ShareFrameCallBatch call.
  return GetOrAddAwake<UpdateExtBehaviour>(o);
}
void UpdateExtBehaviour::Awake() { ShareFrameCallBatch(this); }
void UpdateExtBehaviour::Update() { CallLua(Update_Lua); }
// Gives the engine a direct function for the frame call in place of the virtual Update(). Its body
// repeats that of Update(), so a change to one must be made in the other, or the behaviour will
// depend on which route is taken.
engine::Component::FrameFunction UpdateExtBehaviour::frame_function(FrameCallback callback) const {
  // The function is offered for the update callback only; asked about another, such as
  // kLateUpdateCallback, it returns null.
  if (callback != kUpdateCallback) return nullptr;
  // The lambda captures nothing and receives the component as its argument, so one function serves
  // every instance. The unchecked cast relies on being called with the kind of component that
  // returned it; the class is final, so no subclass can inherit this function and have its own
  // Update() bypassed.
  return [](engine::Component* c) { CallLua(static_cast<UpdateExtBehaviour*>(c)->Update_Lua); };
}

LateUpdateExtBehaviour* LateUpdateExtBehaviour::getLateUpdateExtBehaviour(engine::GameObject* o) {
  return GetOrAddAwake<LateUpdateExtBehaviour>(o);
}
void LateUpdateExtBehaviour::Awake() { ShareFrameCallBatch(this); }
void LateUpdateExtBehaviour::LateUpdate() { CallLua(LateUpdate_Lua); }
// Same pairing as in UpdateExtBehaviour: the lambda must stay in step with LateUpdate().
engine::Component::FrameFunction LateUpdateExtBehaviour::frame_function(FrameCallback callback) const {
  if (callback != kLateUpdateCallback) return nullptr;
  return [](engine::Component* c) { CallLua(static_cast<LateUpdateExtBehaviour*>(c)->LateUpdate_Lua); };
}

FixedUpdateExtBehaviour* FixedUpdateExtBehaviour::getFixedUpdateExtBehaviour(engine::GameObject* o) {
  return GetOrAddAwake<FixedUpdateExtBehaviour>(o);
}
void FixedUpdateExtBehaviour::Awake() { ShareFrameCallBatch(this); }
void FixedUpdateExtBehaviour::FixedUpdate() { CallLua(FixedUpdate_Lua); }
// The lambda must match FixedUpdate(), and the mask set in the constructor must name the same
// callback that is tested here.
engine::Component::FrameFunction FixedUpdateExtBehaviour::frame_function(FrameCallback callback) const {
  if (callback != kFixedUpdateCallback) return nullptr;
  return [](engine::Component* c) { CallLua(static_cast<FixedUpdateExtBehaviour*>(c)->FixedUpdate_Lua); };
}

VisibleExtBehaviour* VisibleExtBehaviour::getVisibleExtBehaviour(engine::GameObject* o) {
  return GetOrAddAwake<VisibleExtBehaviour>(o);
}
void VisibleExtBehaviour::OnBecameInvisible() { CallLua(OnBecameInvisible_Lua); }
void VisibleExtBehaviour::OnBecameVisible() { CallLua(OnBecameVisible_Lua); }

CommonExtBehaviour* CommonExtBehaviour::getCommonExtBehaviour(engine::GameObject* o) {
  return GetOrAddAwake<CommonExtBehaviour>(o);
}
// The flag goes to Lua unchanged, so one function hears both changes: true on gaining focus, false
// on losing it.
void CommonExtBehaviour::OnApplicationFocus(bool focused) { CallLua(OnApplicationFocus_Lua, focused); }
void CommonExtBehaviour::OnApplicationPause(bool paused) { CallLua(OnApplicationPause_Lua, paused); }

DragExtBehaviour* DragExtBehaviour::getDragExtBehaviour(engine::GameObject* o) { return GetOrAdd<DragExtBehaviour>(o); }
void DragExtBehaviour::OnBeginDrag(const std::shared_ptr<engine::PointerEventData>& d) { CallLua(OnBeginDrag_Lua, d); }
void DragExtBehaviour::OnDrag(const std::shared_ptr<engine::PointerEventData>& d) { CallLua(OnDrag_Lua, d); }
void DragExtBehaviour::OnEndDrag(const std::shared_ptr<engine::PointerEventData>& d) { CallLua(OnEndDrag_Lua, d); }

PointerExtBehaviour* PointerExtBehaviour::getPointerExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<PointerExtBehaviour>(o);
}
void PointerExtBehaviour::OnPointerEnter(const std::shared_ptr<engine::PointerEventData>& d) {
  CallLua(OnPointerEnter_Lua, d);
}
void PointerExtBehaviour::OnPointerExit(const std::shared_ptr<engine::PointerEventData>& d) {
  CallLua(OnPointerExit_Lua, d);
}
void PointerExtBehaviour::OnPointerDown(const std::shared_ptr<engine::PointerEventData>& d) {
  CallLua(OnPointerDown_Lua, d);
}
void PointerExtBehaviour::OnPointerUp(const std::shared_ptr<engine::PointerEventData>& d) {
  CallLua(OnPointerUp_Lua, d);
}
void PointerExtBehaviour::OnPointerClick(const std::shared_ptr<engine::PointerEventData>& d) {
  CallLua(OnPointerClick_Lua, d);
}

// The component is only a holder: a script gets it here and keeps a Lua table in luatable, tied to
// the scene object.
LuaTableExtBehaviour* LuaTableExtBehaviour::getLuaTableExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<LuaTableExtBehaviour>(o);
}

OnDestroyExtBehaviour::OnDestroyExtBehaviour() {
  // No per-frame callback is requested; the component acts only when OnDestroy() is called.
  set_frame_callbacks(0);
  // With this empty listener in place the list already has an entry before a script adds one.
  mOnDestroyListeners.Add([] {});
}
OnDestroyExtBehaviour* OnDestroyExtBehaviour::getOnDestroyExtBehaviour(engine::GameObject* o) {
  return GetOrAddAwake<OnDestroyExtBehaviour>(o);
}
// Being the OnDestroy override, this runs for the component's own removal as well as for that of
// its object. If the second of three listeners throws, the third is not called, yet the exception
// does not leave this method, so the engine's teardown goes on.
void OnDestroyExtBehaviour::OnDestroy() {
  try {
    mOnDestroyListeners.Raise();
  } catch (...) {
    // Listener errors end the raise and are swallowed.
  }
}

namespace {
// Starts a description with engine::Component as the base and Extends as the script module. It
// returns the describer so that a caller can chain more onto it, as AnimationExt does with its
// method.
template <class T>
engine::ClassDescriber<T> Forwarder(engine::ClassTable& table, const char* name) {
  return table.Describe<T, engine::Component>(name).ScriptModule("Extends");
}
}  // namespace

// The type and the name string are separate arguments that the compiler cannot compare, so a new
// forwarder needs its own matching pair here and in RegisterBridgeComponents.
void DescribeEventForwarders(engine::ClassTable& table) {
  Forwarder<AccelerationExtBehaviour>(table, "AccelerationExtBehaviour");
  Forwarder<AnimationExt>(table, "AnimationExt").Method<&AnimationExt::Event>("Event");
  Forwarder<Collision2DExtBehaviour>(table, "Collision2DExtBehaviour");
  Forwarder<CollisionExtBehaviour>(table, "CollisionExtBehaviour");
  Forwarder<Trigger2DExtBehaviour>(table, "Trigger2DExtBehaviour");
  Forwarder<TriggerExtBehaviour>(table, "TriggerExtBehaviour");
  Forwarder<UpdateExtBehaviour>(table, "UpdateExtBehaviour");
  Forwarder<LateUpdateExtBehaviour>(table, "LateUpdateExtBehaviour");
  Forwarder<FixedUpdateExtBehaviour>(table, "FixedUpdateExtBehaviour");
  Forwarder<VisibleExtBehaviour>(table, "VisibleExtBehaviour");
  Forwarder<CommonExtBehaviour>(table, "CommonExtBehaviour");
  Forwarder<DragExtBehaviour>(table, "DragExtBehaviour");
  Forwarder<PointerExtBehaviour>(table, "PointerExtBehaviour");
  Forwarder<LuaTableExtBehaviour>(table, "LuaTableExtBehaviour");
  Forwarder<OnDestroyExtBehaviour>(table, "OnDestroyExtBehaviour");
}

}  // namespace Extends
