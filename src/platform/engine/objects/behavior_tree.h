#pragma once
// The least of a behaviour-tree runtime: task statuses, the task base with its callbacks,
// the action and conditional kinds, the shared-variable base, and a driver that ticks one task
// the way a tree ticks its nodes.
//
// Tasks are plain objects (not engine objects) owned through std::shared_ptr; a task may hand
// itself to others with shared_from_this(). The runtime assigns each task the scene object
// and transform of the tree that holds it (gameObject / transform; settable, held by
// presence-aware handles).
//
// Callbacks of a task, in the runtime's slot order:
//   OnAwake, OnStart, OnUpdate (returns the status), OnLateUpdate, OnFixedUpdate, OnEnd,
//   OnPause(paused), OnBehaviorRestart, OnBehaviorComplete, OnReset,
//   OnCollisionEnter / OnCollisionExit (3D collision record), OnTriggerEnter / OnTriggerExit
//   (the other 3D collider), OnCollisionEnter2D / OnCollisionExit2D (2D collision record),
//   OnTriggerEnter2D / OnTriggerExit2D (the other 2D collider), OnControllerColliderHit.
// The physics records are the engine's own (declared by its physics), shared as the physics
// hands them to its handlers; the tree only passes them through.
//
// Main thread only, like the engine.
#include <any>
#include <memory>
#include <string>

#include "platform/engine/objects/object.h"

namespace engine {
class GameObject;
class Transform;
class Collision;
class Collision2D;
class Collider;
class Collider2D;
class ControllerColliderHit;
}  // namespace engine

namespace behavior {

enum class TaskStatus { Inactive = 0, Failure = 1, Success = 2, Running = 3 };

// "Inactive", "Failure", "Success", "Running".
const char* TaskStatusName(TaskStatus status);

class Task : public std::enable_shared_from_this<Task> {
 public:
  virtual ~Task();

  engine::GameObject* gameObject() const;
  void set_gameObject(engine::GameObject* object);
  engine::Transform* transform() const;
  void set_transform(engine::Transform* transform);

  virtual void OnAwake() {}
  virtual void OnStart() {}
  virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
  virtual void OnLateUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnEnd() {}
  virtual void OnPause(bool /*paused*/) {}
  virtual void OnBehaviorRestart() {}
  virtual void OnBehaviorComplete() {}
  virtual void OnReset() {}
  virtual void OnCollisionEnter(const std::shared_ptr<engine::Collision>& /*collision*/) {}
  virtual void OnCollisionExit(const std::shared_ptr<engine::Collision>& /*collision*/) {}
  virtual void OnTriggerEnter(engine::Collider* /*other*/) {}
  virtual void OnTriggerExit(engine::Collider* /*other*/) {}
  virtual void OnCollisionEnter2D(const std::shared_ptr<engine::Collision2D>& /*collision*/) {}
  virtual void OnCollisionExit2D(const std::shared_ptr<engine::Collision2D>& /*collision*/) {}
  virtual void OnTriggerEnter2D(engine::Collider2D* /*other*/) {}
  virtual void OnTriggerExit2D(engine::Collider2D* /*other*/) {}
  virtual void OnControllerColliderHit(const std::shared_ptr<engine::ControllerColliderHit>& /*hit*/) {}

 protected:
  Task() = default;

 private:
  engine::Handle<engine::GameObject> game_object_;
  engine::Handle<engine::Transform> transform_;
};

// A leaf that does something over one or more ticks.
class Action : public Task {};
// A leaf that tests something; its update answers Success or Failure.
class Conditional : public Task {};

// A named, typed value holder that tasks and trees read and write. Values cross untyped as
// std::any: SetValue throws std::invalid_argument for a value of another type and leaves the
// variable unchanged.
class SharedVariable {
 public:
  virtual ~SharedVariable();
  virtual std::string ToString() const = 0;
  virtual std::any GetValue() const = 0;
  virtual void SetValue(const std::any& value) = 0;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// Ticks one task as a tree ticks a leaf:
//   Awake()     OnAwake, once (later calls do nothing);
//   Tick()      wakes the task if needed; OnStart when the task is not running, then OnUpdate;
//               a result other than Running ends the run (OnEnd), and the next Tick starts
//               a new one. Returns the status.
//   LateTick(), FixedTick()   OnLateUpdate / OnFixedUpdate while the task runs;
//   Pause(p)    OnPause(p); Complete() OnBehaviorComplete (ending a run first, with OnEnd);
//   Restart()   OnBehaviorRestart; Reset() OnReset; the contact methods pass physics events on.
// An exception from a callback reaches the caller of the driver (the run's state stays as it
// was before the failing callback, except that a failing OnUpdate ends the run with Failure).
class TaskDriver {
 public:
  explicit TaskDriver(std::shared_ptr<Task> task);

  const std::shared_ptr<Task>& task() const { return task_; }
  TaskStatus status() const { return status_; }
  bool running() const { return running_; }

  void Awake();
  TaskStatus Tick();
  void LateTick();
  void FixedTick();
  void Pause(bool paused);
  void Complete();
  void Restart();
  void Reset();

  void CollisionEnter(const std::shared_ptr<engine::Collision>& c) { task_->OnCollisionEnter(c); }
  void CollisionExit(const std::shared_ptr<engine::Collision>& c) { task_->OnCollisionExit(c); }
  void TriggerEnter(engine::Collider* other) { task_->OnTriggerEnter(other); }
  void TriggerExit(engine::Collider* other) { task_->OnTriggerExit(other); }
  void CollisionEnter2D(const std::shared_ptr<engine::Collision2D>& c) { task_->OnCollisionEnter2D(c); }
  void CollisionExit2D(const std::shared_ptr<engine::Collision2D>& c) { task_->OnCollisionExit2D(c); }
  void TriggerEnter2D(engine::Collider2D* other) { task_->OnTriggerEnter2D(other); }
  void TriggerExit2D(engine::Collider2D* other) { task_->OnTriggerExit2D(other); }
  void ControllerColliderHit(const std::shared_ptr<engine::ControllerColliderHit>& hit) {
    task_->OnControllerColliderHit(hit);
  }

 private:
  std::shared_ptr<Task> task_;
  TaskStatus status_ = TaskStatus::Inactive;
  bool awoken_ = false;
  bool running_ = false;
};

}  // namespace behavior
