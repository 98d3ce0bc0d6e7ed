#pragma once
// The event forwarders of the namespace Extends: each receives one group of engine events on
// its scene object and passes each event on to the Lua function a script stored in the
// event's property (ext_behaviour.h: CallLua). Scripts reach them through the scene-object
// methods (scene_object_extensions.h); the binding is in event_forwarders_lua.cpp.
//
//   class                      engine event                         properties (Lua argument)
//   AccelerationExtBehaviour   every frame                          Onacceleration_Lua (Vector3)
//   AnimationExt               animation event "Event"              Event_Lua (the text)
//   Collision2DExtBehaviour    2D contact enter / stay / exit       OnCollisionEnter2D_Lua,
//                                                                   OnCollisionStay2D_Lua,
//                                                                   OnCollisionExit2D_Lua (Collision2D)
//   CollisionExtBehaviour      3D contact enter / stay / exit       OnCollisionEnter_Lua, ... (Collision)
//   Trigger2DExtBehaviour      2D trigger enter / exit / stay       OnTriggerEnter2D_Lua,
//                                                                   OnTriggerExit2D_Lua,
//                                                                   OnTriggerStay2D_Lua (Collider2D)
//   TriggerExtBehaviour        3D trigger enter / exit / stay       OnTriggerEnter_Lua, ... (Collider)
//   UpdateExtBehaviour         every frame                          Update_Lua
//   LateUpdateExtBehaviour     every frame, late pass               LateUpdate_Lua
//   FixedUpdateExtBehaviour    every physics step                   FixedUpdate_Lua
//   VisibleExtBehaviour        renderer invisible / visible         OnBecameInvisible_Lua, OnBecameVisible_Lua
//   CommonExtBehaviour         application focus / pause            OnApplicationFocus_Lua,
//                                                                   OnApplicationPause_Lua (boolean)
//   DragExtBehaviour           begin drag / drag / end drag         OnBeginDrag_Lua, OnDrag_Lua,
//                                                                   OnEndDrag_Lua (PointerEventData)
//   PointerExtBehaviour        pointer enter / exit / down / up /   OnPointerEnter_Lua, OnPointerExit_Lua,
//                              click                                OnPointerDown_Lua, OnPointerUp_Lua,
//                                                                   OnPointerClick_Lua (PointerEventData)
//   LuaTableExtBehaviour       none                                 luatable (a Lua table)
//   OnDestroyExtBehaviour      destruction                          mOnDestroyListeners (listener list)
//
// Properties are plain slots: assigning replaces the handle held without releasing it (the
// handle is released when nothing holds it any more); the components never release them.
// The two trigger-stay events test only that their handle holds a reference, not that its state
// is open (CallLuaIfReferenced): with a closed state every physics step of the contact logs the
// runtime's error for a dead function, where the other events pass silently.
//
// get<Class>(object) is the get-or-add function of each class (ext_behaviour.h); Update,
// LateUpdate, FixedUpdate, Visible, Common and OnDestroy run the wake-up step, the others not.
//
// OnDestroyExtBehaviour: its list starts with one listener that does nothing; when the
// component is destroyed (with its object or on its own) it raises the list, and an error of
// any listener ends the raise there, swallowed without a log line.
#include <memory>
#include <string>

#include "bridge/listener_list.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/event_system.h"
#include "platform/lua/luart.h"

namespace engine {
class ClassTable;
class GameObject;
}

namespace Extends {

class AccelerationExtBehaviour : public engine::Component {
 public:
  AccelerationExtBehaviour() { set_frame_callbacks(kUpdateCallback); }
  std::string TypeName() const override { return "AccelerationExtBehaviour"; }
  static AccelerationExtBehaviour* getAccelerationExtBehaviour(engine::GameObject* object);
  luart::LuaFunction Onacceleration_Lua;

 protected:
  void Awake() override;
  void Update() override;
};

class AnimationExt : public engine::Component {
 public:
  AnimationExt() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "AnimationExt"; }
  static AnimationExt* getAnimationExtBehaviour(engine::GameObject* object);
  luart::LuaFunction Event_Lua;
  // The operation animation events call by the name "Event" with their text.
  void Event(const std::string& text);
};

class Collision2DExtBehaviour : public engine::Component, public engine::Collision2DHandler {
 public:
  Collision2DExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "Collision2DExtBehaviour"; }
  static Collision2DExtBehaviour* getCollision2DExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnCollisionEnter2D_Lua, OnCollisionStay2D_Lua, OnCollisionExit2D_Lua;
  void OnCollisionEnter2D(const std::shared_ptr<engine::Collision2D>& collision) override;
  void OnCollisionStay2D(const std::shared_ptr<engine::Collision2D>& collision) override;
  void OnCollisionExit2D(const std::shared_ptr<engine::Collision2D>& collision) override;
};

class CollisionExtBehaviour : public engine::Component, public engine::CollisionHandler {
 public:
  CollisionExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "CollisionExtBehaviour"; }
  static CollisionExtBehaviour* getCollisionExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnCollisionEnter_Lua, OnCollisionStay_Lua, OnCollisionExit_Lua;
  void OnCollisionEnter(const std::shared_ptr<engine::Collision>& collision) override;
  void OnCollisionStay(const std::shared_ptr<engine::Collision>& collision) override;
  void OnCollisionExit(const std::shared_ptr<engine::Collision>& collision) override;
};

class Trigger2DExtBehaviour : public engine::Component, public engine::Trigger2DHandler {
 public:
  Trigger2DExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "Trigger2DExtBehaviour"; }
  static Trigger2DExtBehaviour* getTrigger2DExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnTriggerEnter2D_Lua, OnTriggerExit2D_Lua, OnTriggerStay2D_Lua;
  void OnTriggerEnter2D(engine::Collider2D* other) override;
  void OnTriggerExit2D(engine::Collider2D* other) override;
  void OnTriggerStay2D(engine::Collider2D* other) override;
};

class TriggerExtBehaviour : public engine::Component, public engine::TriggerHandler {
 public:
  TriggerExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "TriggerExtBehaviour"; }
  static TriggerExtBehaviour* getTriggerExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnTriggerEnter_Lua, OnTriggerExit_Lua, OnTriggerStay_Lua;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;
};

class UpdateExtBehaviour final : public engine::Component {
 public:
  UpdateExtBehaviour() { set_frame_callbacks(kUpdateCallback); }
  std::string TypeName() const override { return "UpdateExtBehaviour"; }
  static UpdateExtBehaviour* getUpdateExtBehaviour(engine::GameObject* object);
  luart::LuaFunction Update_Lua;

 protected:
  void Awake() override;
  void Update() override;
  FrameFunction frame_function(FrameCallback callback) const override;
};

class LateUpdateExtBehaviour final : public engine::Component {
 public:
  LateUpdateExtBehaviour() { set_frame_callbacks(kLateUpdateCallback); }
  std::string TypeName() const override { return "LateUpdateExtBehaviour"; }
  static LateUpdateExtBehaviour* getLateUpdateExtBehaviour(engine::GameObject* object);
  luart::LuaFunction LateUpdate_Lua;

 protected:
  void Awake() override;
  void LateUpdate() override;
  FrameFunction frame_function(FrameCallback callback) const override;
};

class FixedUpdateExtBehaviour final : public engine::Component {
 public:
  FixedUpdateExtBehaviour() { set_frame_callbacks(kFixedUpdateCallback); }
  std::string TypeName() const override { return "FixedUpdateExtBehaviour"; }
  static FixedUpdateExtBehaviour* getFixedUpdateExtBehaviour(engine::GameObject* object);
  luart::LuaFunction FixedUpdate_Lua;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  FrameFunction frame_function(FrameCallback callback) const override;
};

class VisibleExtBehaviour : public engine::Component, public engine::VisibilityHandler {
 public:
  VisibleExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "VisibleExtBehaviour"; }
  static VisibleExtBehaviour* getVisibleExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnBecameInvisible_Lua, OnBecameVisible_Lua;
  void OnBecameInvisible() override;
  void OnBecameVisible() override;
};

class CommonExtBehaviour : public engine::Component {
 public:
  CommonExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "CommonExtBehaviour"; }
  static CommonExtBehaviour* getCommonExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnApplicationFocus_Lua, OnApplicationPause_Lua;

 protected:
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
};

class DragExtBehaviour : public engine::Component,
                         public engine::BeginDragHandler,
                         public engine::DragHandler,
                         public engine::EndDragHandler {
 public:
  DragExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "DragExtBehaviour"; }
  static DragExtBehaviour* getDragExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnBeginDrag_Lua, OnDrag_Lua, OnEndDrag_Lua;
  void OnBeginDrag(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnDrag(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnEndDrag(const std::shared_ptr<engine::PointerEventData>& data) override;
};

class PointerExtBehaviour : public engine::Component,
                            public engine::PointerEnterHandler,
                            public engine::PointerExitHandler,
                            public engine::PointerDownHandler,
                            public engine::PointerUpHandler,
                            public engine::PointerClickHandler {
 public:
  PointerExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "PointerExtBehaviour"; }
  static PointerExtBehaviour* getPointerExtBehaviour(engine::GameObject* object);
  luart::LuaFunction OnPointerEnter_Lua, OnPointerExit_Lua, OnPointerDown_Lua, OnPointerUp_Lua, OnPointerClick_Lua;
  void OnPointerEnter(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnPointerExit(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnPointerDown(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnPointerUp(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnPointerClick(const std::shared_ptr<engine::PointerEventData>& data) override;
};

class LuaTableExtBehaviour : public engine::Component {
 public:
  LuaTableExtBehaviour() { set_frame_callbacks(0); }
  std::string TypeName() const override { return "LuaTableExtBehaviour"; }
  static LuaTableExtBehaviour* getLuaTableExtBehaviour(engine::GameObject* object);
  luart::LuaTable luatable;
};

class OnDestroyExtBehaviour : public engine::Component {
 public:
  OnDestroyExtBehaviour();
  std::string TypeName() const override { return "OnDestroyExtBehaviour"; }
  static OnDestroyExtBehaviour* getOnDestroyExtBehaviour(engine::GameObject* object);
  ListenerList mOnDestroyListeners;

 protected:
  void OnDestroy() override;
};

// Describes the forwarders (no saved fields; AnimationExt's method Event) in the class table.
void DescribeEventForwarders(engine::ClassTable& table);

}  // namespace Extends
