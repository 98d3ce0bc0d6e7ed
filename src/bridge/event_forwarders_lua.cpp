#include "bridge/event_forwarders_lua.h"

#include "bridge/event_forwarders.h"
#include "bridge/listener_list_lua.h"
#include "bridge/start_ext_behaviour.h"
#include "platform/engine/animation/particle_system.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/files/input.h"
#include "platform/engine/objects/scene_manager.h"
#include "platform/lua/luart.h"

namespace Extends {
namespace {

using engine::Component;

template <class T>
luart::ClassBuilder<T, Component> ForwarderClass(luart::Module& module, const char* name) {
  return module.Class<T, Component>(name);
}

}  // namespace

void BindEventForwarders(luart::LuaState& state) {
  luart::Module ext(state, "Extends");
#define EXT_FN(T, name) .Property<&T::name, &T::name>(#name)
  ForwarderClass<AccelerationExtBehaviour>(ext, "AccelerationExtBehaviour")
      .StaticMethod<&AccelerationExtBehaviour::getAccelerationExtBehaviour>("getAccelerationExtBehaviour")
      EXT_FN(AccelerationExtBehaviour, Onacceleration_Lua);
  ForwarderClass<AnimationExt>(ext, "AnimationExt")
      .StaticMethod<&AnimationExt::getAnimationExtBehaviour>("getAnimationExtBehaviour")
      .Method<&AnimationExt::Event>("Event")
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
  ForwarderClass<LuaTableExtBehaviour>(ext, "LuaTableExtBehaviour")
      .StaticMethod<&LuaTableExtBehaviour::getLuaTableExtBehaviour>("getLuaTableExtBehaviour")
      EXT_FN(LuaTableExtBehaviour, luatable);
#undef EXT_FN
  auto on_destroy = ForwarderClass<OnDestroyExtBehaviour>(ext, "OnDestroyExtBehaviour");
  on_destroy.StaticMethod<&OnDestroyExtBehaviour::getOnDestroyExtBehaviour>("getOnDestroyExtBehaviour");
  ListenerListMember<&OnDestroyExtBehaviour::mOnDestroyListeners>(on_destroy, "mOnDestroyListeners");

  auto start = ForwarderClass<StartExtBehaviour>(ext, "StartExtBehaviour");
  start.StaticMethod<&StartExtBehaviour::getStartExtBehaviour>("getStartExtBehaviour");
  ListenerListMember<&StartExtBehaviour::mStartListeners>(start, "mStartListeners");
  ListenerListMember<&StartExtBehaviour::mOnEnableListeners>(start, "mOnEnableListeners");
  ListenerListMember<&StartExtBehaviour::mOnDisableListeners>(start, "mOnDisableListeners");
}

namespace {
using namespace engine;

GameObject* Collision2DObject(Collision2D* c) { return c->gameObject(); }
Transform* Collision2DTransform(Collision2D* c) { return c->transform(); }
int Collision2DCount(Collision2D* c) { return c->contactCount(); }
GameObject* CollisionObject(engine::Collision* c) { return c->gameObject(); }
Transform* CollisionTransform(engine::Collision* c) { return c->transform(); }
int CollisionCount(engine::Collision* c) { return c->contactCount(); }
Handle<GameObject> CurrentRaycast(PointerEventData* d) { return d->currentRaycast; }
Camera* MainCamera() { return Camera::main(); }
Vector3 Acceleration() { return Input::acceleration(); }
bool ParticleEmission(ParticleSystem* p) { return p->emission.enabled; }
void SetParticleEmission(ParticleSystem* p, bool on) { p->emission.enabled = on; }
float ParticleStartLifetime(ParticleSystem* p) { return p->main.startLifetime.constant; }
struct InputClass {};
void KeepOnLoad(engine::Object* object) { SceneManager::DontDestroyOnLoad(dynamic_cast<GameObject*>(object)); }
}  // namespace

void BindSceneEngineTypes(luart::LuaState& state) {
  luart::Module m(state, luart::kEngineModule);
  m.Class<engine::Object>("Object").StaticMethod<&KeepOnLoad>("DontDestroyOnLoad");
  m.Class<Collider2D, Component>("Collider2D")
      .Property<&Collider2D::isTrigger, &Collider2D::set_isTrigger>("isTrigger")
      .Property<&Collider2D::offset, &Collider2D::set_offset>("offset")
      .Property<&Collider2D::attachedRigidbody>("attachedRigidbody");
  m.Class<BoxCollider2D, Collider2D>("BoxCollider2D").Property<&BoxCollider2D::size, &BoxCollider2D::set_size>("size");
  m.Class<CircleCollider2D, Collider2D>("CircleCollider2D")
      .Property<&CircleCollider2D::radius, &CircleCollider2D::set_radius>("radius");
  m.Class<PolygonCollider2D, Collider2D>("PolygonCollider2D");
  m.Class<Rigidbody2D, Component>("Rigidbody2D")
      .Property<&Rigidbody2D::velocity, &Rigidbody2D::set_velocity>("velocity")
      .Property<&Rigidbody2D::angularVelocity, &Rigidbody2D::set_angularVelocity>("angularVelocity")
      .Property<&Rigidbody2D::gravityScale, &Rigidbody2D::set_gravityScale>("gravityScale");
  m.Class<Collision2D>("Collision2D")
      .Property<&Collision2D::collider>("collider")
      .Property<&Collision2D::otherCollider>("otherCollider")
      .Property<&Collision2D::rigidbody>("rigidbody")
      .Property<&Collision2D::otherRigidbody>("otherRigidbody")
      .Property<&Collision2D::relativeVelocity>("relativeVelocity")
      .Property<&Collision2DObject>("gameObject")
      .Property<&Collision2DTransform>("transform")
      .Property<&Collision2DCount>("contactCount");
  m.Class<engine::Collider, Component>("Collider")
      .Property<&engine::Collider::isTrigger, &engine::Collider::isTrigger>("isTrigger")
      .Property<&engine::Collider::center, &engine::Collider::center>("center")
      .Property<&engine::Collider::attachedRigidbody>("attachedRigidbody");
  m.Class<BoxCollider, engine::Collider>("BoxCollider").Property<&BoxCollider::size, &BoxCollider::size>("size");
  m.Class<SphereCollider, engine::Collider>("SphereCollider")
      .Property<&SphereCollider::radius, &SphereCollider::radius>("radius");
  m.Class<Rigidbody, Component>("Rigidbody")
      .Property<&Rigidbody::velocity, &Rigidbody::velocity>("velocity")
      .Property<&Rigidbody::useGravity, &Rigidbody::useGravity>("useGravity")
      .Property<&Rigidbody::isKinematic, &Rigidbody::isKinematic>("isKinematic");
  m.Class<engine::Collision>("Collision")
      .Property<&engine::Collision::collider>("collider")
      .Property<&engine::Collision::rigidbody>("rigidbody")
      .Property<&engine::Collision::relativeVelocity>("relativeVelocity")
      .Property<&CollisionObject>("gameObject")
      .Property<&CollisionTransform>("transform")
      .Property<&CollisionCount>("contactCount");
  m.Class<PointerEventData>("PointerEventData")
      .Property<&PointerEventData::pointerId>("pointerId")
      .Property<&PointerEventData::position>("position")
      .Property<&PointerEventData::delta>("delta")
      .Property<&PointerEventData::pressPosition>("pressPosition")
      .Property<&PointerEventData::clickTime>("clickTime")
      .Property<&PointerEventData::clickCount>("clickCount")
      .Property<&PointerEventData::eligibleForClick>("eligibleForClick")
      .Property<&PointerEventData::dragging>("dragging")
      .Property<&PointerEventData::pointerEnter>("pointerEnter")
      .Property<&PointerEventData::pointerPress>("pointerPress")
      .Property<&PointerEventData::rawPointerPress>("rawPointerPress")
      .Property<&PointerEventData::pointerDrag>("pointerDrag")
      .Property<&CurrentRaycast>("pointerCurrentRaycast");
  m.Class<Camera, Component>("Camera")
      .StaticProperty<&MainCamera>("main")
      .Property<&Camera::orthographic, &Camera::set_orthographic>("orthographic")
      .Property<&Camera::orthographicSize, &Camera::set_orthographicSize>("orthographicSize")
      .Property<&Camera::fieldOfView, &Camera::set_fieldOfView>("fieldOfView")
      .Property<&Camera::aspect, &Camera::set_aspect>("aspect")
      .Property<&Camera::nearClipPlane, &Camera::set_nearClipPlane>("nearClipPlane")
      .Property<&Camera::farClipPlane, &Camera::set_farClipPlane>("farClipPlane")
      .Property<&Camera::depth, &Camera::set_depth>("depth")
      .Property<&Camera::pixelWidth>("pixelWidth")
      .Property<&Camera::pixelHeight>("pixelHeight")
      .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
      .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
      .Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint")
      .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
      .Method<&Camera::ViewportToScreenPoint>("ViewportToScreenPoint");
  m.Class<InputClass>("Input").StaticProperty<&Acceleration>("acceleration");
  m.Class<ParticleSystem, Component>("ParticleSystem")
      .Property<&ParticleEmission, &SetParticleEmission>("emissionEnabled")
      .Property<&ParticleStartLifetime>("startLifetime");
}

}  // namespace Extends
