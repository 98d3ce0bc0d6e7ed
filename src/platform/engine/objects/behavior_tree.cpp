/*
 * Drives one task through its callbacks, with awoken_ and running_ deciding which are due. Tick
 * wakes and starts the task when needed, then updates it; a result other than Running ends the
 * run, as Complete does. LateTick and FixedTick reach the task only during a run.
 */
#include "platform/engine/objects/behavior_tree.h"

#include <stdexcept>
#include <utility>

#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"

namespace behavior {

const char* TaskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::Inactive: return "Inactive";
    case TaskStatus::Failure: return "Failure";
    case TaskStatus::Success: return "Success";
    case TaskStatus::Running: return "Running";
  }
  return "Inactive";
}

Task::~Task() = default;

engine::GameObject* Task::gameObject() const { return game_object_.get(); }
engine::Transform* Task::transform() const { return transform_.get(); }
void Task::set_gameObject(engine::GameObject* object) { game_object_ = object; }
void Task::set_transform(engine::Transform* transform) { transform_ = transform; }

SharedVariable::~SharedVariable() = default;

TaskDriver::TaskDriver(std::shared_ptr<Task> task) : task_(std::move(task)) {
  if (!task_) throw std::invalid_argument("TaskDriver needs a task");
}

void TaskDriver::Awake() {
  if (awoken_) return;
  // Set before the call, so an OnAwake that throws is not repeated by the next Tick.
  awoken_ = true;
  task_->OnAwake();
}

TaskStatus TaskDriver::Tick() {
  Awake();
  if (!running_) {
    task_->OnStart();
    // Set only once OnStart has returned: if it throws, the next Tick calls OnStart again.
    running_ = true;
  }
  TaskStatus status;
  try {
    status = task_->OnUpdate();
  } catch (...) {
    status_ = TaskStatus::Failure;
    // This way of ending a run skips OnEnd; the next Tick begins with OnStart.
    running_ = false;
    throw;
  }
  status_ = status;
  if (status != TaskStatus::Running) {
    // Cleared before OnEnd, so a throw there still leaves the run ended and Complete does not call
    // OnEnd again.
    running_ = false;
    task_->OnEnd();
  }
  return status;
}

void TaskDriver::LateTick() {
  if (running_) task_->OnLateUpdate();
}

void TaskDriver::FixedTick() {
  if (running_) task_->OnFixedUpdate();
}

void TaskDriver::Pause(bool paused) { task_->OnPause(paused); }

void TaskDriver::Complete() {
  if (running_) {
    running_ = false;
    task_->OnEnd();
  }
  task_->OnBehaviorComplete();
}

void TaskDriver::Restart() { task_->OnBehaviorRestart(); }

void TaskDriver::Reset() { task_->OnReset(); }

}  // namespace behavior
