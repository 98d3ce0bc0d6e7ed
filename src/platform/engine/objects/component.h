#pragma once
// Components: the behaviour attached to a scene object.
//
// Life of a component (all calls on the main thread, from the engine):
//   Awake         once, when it is added to an object that is active in the hierarchy, or
//                 when its object first becomes active in the hierarchy; also for a
//                 component whose enabled flag is off.
//   OnEnable      right after Awake, and again whenever it becomes enabled while its object
//                 is active in the hierarchy (or its object becomes active while it is
//                 enabled).
//   Start         once, before its first frame callback, at the next Start pass of the frame
//                 driver (see engine.h) at which it is enabled and active.
//   FixedUpdate / Update / LateUpdate
//                 each physics step / frame, while started, enabled and active.
//   OnDisable     when it stops being enabled-and-active after OnEnable; also before
//                 OnDestroy.
//   OnDestroy     once, when it is destroyed, only if it woke (Awake ran).
//   OnTransformParentChanged
//                 after Transform::SetParent moved its object (or an ancestor) under another
//                 parent, for every woken component of the moved subtree.
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit
//                 broadcast by Engine::Send... to every woken component whose object is
//                 active in the hierarchy (its enabled flag does not matter).
// Awake and OnEnable pair per component: on activation of an object each component gets Awake
// and then OnEnable before the next component is visited.
//
// An exception thrown by any of these callbacks is caught, logged at Exception level with
// the component's type, the callback and the object's name, and the frame goes on; the
// callback counts as delivered (a component whose Awake threw still gets OnDestroy).
//
// Components are owned by their GameObject and created only through AddComponent. Their
// constructor may use gameObject() and transform() when AddComponent<T>(args...) makes them;
// a component built elsewhere and handed to AddComponent(std::unique_ptr) gets its object
// only when added. Hold Handle<T> across frames: raw pointers dangle once destroyed.
//
// Copies (Instantiate, object_copy.h): a component is copied with its object only when its
// class overrides Clone(), usually as `return std::make_unique<T>(*this);`. The copy keeps
// the enabled flag and whatever the class's copy constructor copies; it has no object, no
// tasks and has not woken. Handles to other objects are copied as they are (they are not
// redirected to the copies of a copied subtree). Components without Clone are left out.
//
// Subclasses override TypeName() when the C++ class name (without namespaces), which is the
// default, is not the name scripts and logs should see.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/object.h"
#include "platform/engine/objects/task.h"

namespace engine {

class GameObject;
class Transform;
class Engine;

class Component : public Object {
 public:
  ~Component() override;

  // A component's name is its object's name, and renaming it renames the object.
  const std::string& name() const override;
  void set_name(std::string name) override;
  // The class name without namespaces, e.g. "Transform" or "TimerManager".
  std::string TypeName() const override;

  GameObject* gameObject() const { return game_object_; }
  Transform* transform() const;
  Engine* engine() const;

  // The enabled flag. Turning it off while the object is active calls OnDisable; turning it
  // on calls OnEnable (and Awake first if still needed). Tasks keep running while disabled.
  // The Transform has no enabled flag: it reads true and setting it does nothing.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  // Set once Awake has been delivered.
  bool awoken() const { return awoken_; }
  // Set once Start has been delivered.
  bool started() const { return started_; }
  // True once Destroy() was called on it (with or without a delay) or its destruction has
  // begun: it is still there until the destruction takes effect, but going.
  bool destroyPending() const { return destroy_pending_ || destroying_; }

  // Shorthands for the same calls on the object (defined in game_object.h).
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T> T* GetComponentInParent(bool include_inactive = false) const;
  template <class T> std::vector<T*> GetComponentsInParent(bool include_inactive = false) const;
  bool CompareTag(std::string_view tag) const;

  // Starts a task owned by this component and runs its first step before returning. Refused
  // (error line, empty handle, the task's frame destroyed) when the object is not active in
  // the hierarchy or the component is being destroyed.
  TaskHandle StartCoroutine(Task task);
  // Stops one of this component's tasks (a handle of another component's task is ignored).
  void StopCoroutine(const TaskHandle& task);
  void StopAllCoroutines();
  // Tasks of this component still running.
  size_t runningCoroutineCount() const;

  // A new, unattached copy of this component for a copy of its object, or nullptr when the
  // class is not copied (the default; see the header comment).
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  // The frame callbacks, as flags (set_frame_callbacks).
  enum FrameCallback : uint8_t {
    kFixedUpdateCallback = 1,
    kUpdateCallback = 2,
    kLateUpdateCallback = 4,
    kAllFrameCallbacks = 7,
  };
  uint8_t frame_callbacks() const { return frame_callbacks_; }

 protected:
  Component();
  // For Clone overrides: copies the enabled flag (and the frame callbacks) only; everything
  // else starts afresh.
  Component(const Component& other);
  // For a class that overrides only some of FixedUpdate, Update and LateUpdate, set by its
  // constructor: the passes of the others skip the component without calling it (a pass over
  // many such components costs less). Classes deriving from it keep to the same set. All
  // three by default.
  void set_frame_callbacks(uint8_t callbacks) { frame_callbacks_ = callbacks; }
  // A plain function that a frame pass calls for one of its callbacks instead of the virtual
  // member, asked once when the component is added (nullptr, the default: the virtual call).
  // For final classes whose callback is a short forwarder called for many objects every
  // frame: the pass then reads nothing of the component but what the function reads (not
  // its virtual table pointer). Exceptions are handled as those of the virtual callback.
  using FrameFunction = void (*)(Component*);
  virtual FrameFunction frame_function(FrameCallback callback) const { return nullptr; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTransformParentChanged() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Transform;

  GameObject* game_object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enable_delivered_ = false;  // OnEnable delivered, OnDisable not yet
  bool started_ = false;
  bool destroying_ = false;        // its destruction has begun
  bool destroy_delivered_ = false; // OnDestroy delivered
  bool destroy_pending_ = false;   // Destroy() was called; takes effect later
  bool has_enabled_flag_ = true;   // false for the Transform
  uint8_t frame_callbacks_ = kAllFrameCallbacks;
  uint32_t pass_index_[3] = {};    // place in the engine's list of each frame pass it takes
  size_t behaviour_index_ = 0;     // place in the engine's list of components
  std::vector<std::shared_ptr<detail::TaskState>> tasks_;
  static constexpr size_t kFirstSweep = 16;
  size_t sweep_at_ = kFirstSweep;  // tasks_ size at which finished tasks are swept
};

}  // namespace engine
