#include "platform/engine/objects/task.h"

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {

// ---- Task ----

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

// ---- awaiting ----

namespace detail {

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
  TaskState& st = *state;
  Engine& e = *st.engine;
  const TimeState& t = e.time();
  st.leaf = h;
  st.wait = kind;
  if (!(amount > 0)) amount = 0;  // negative or NaN: wait just for the next frame
  st.wait_frame = t.frame_count;
  switch (kind) {
    case WaitKind::EndOfFrame: {
      // This frame's end when it is still ahead, else the next frame's.
      bool ahead = e.inFrame() && e.impl_->phase != FramePhase::EndOfFrame && e.impl_->phase != FramePhase::Destroy;
      st.wait_frame = ahead ? t.frame_count : t.frame_count + 1;
      break;
    }
    case WaitKind::GameTime:
      st.wait_until = t.time + amount;
      break;
    case WaitKind::RealTime:
      st.wait_until = e.realtimeSinceStartup() + amount;
      break;
    case WaitKind::Operation:
      st.operation = std::move(operation);
      st.operation_keep_alive = std::move(keep_alive);
      break;
    case WaitKind::Task:
      st.awaited = std::move(awaited);
      break;
    case WaitKind::Until:
    case WaitKind::While:
      st.predicate = std::move(predicate);
      break;
    default:
      break;
  }
}

void WaitAwaiter::await_resume() {
  if (std::exception_ptr error = std::exchange(state->resume_error, nullptr)) {
    state->received_error = error;
    std::rethrow_exception(error);
  }
}

NestedAwaiter::~NestedAwaiter() {
  if (inner) inner.destroy();
}

std::coroutine_handle<> NestedAwaiter::await_suspend(Task::Handle outer) noexcept {
  inner.promise().state = outer.promise().state;
  inner.promise().continuation = outer;
  return inner;
}

void NestedAwaiter::await_resume() {
  if (!inner) return;
  if (std::exception_ptr error = inner.promise().error) {
    // The nested task's failure is this task's to handle; it is logged only if it escapes
    // the started task.
    std::rethrow_exception(error);
  }
}

void StopTask(TaskState& st) {
  if (st.finished()) return;
  if (st.running) {
    st.stop_requested = true;
    return;
  }
  st.status = TaskStatus::Stopped;
  st.wait = WaitKind::None;
  st.operation.reset();
  st.operation_keep_alive.reset();
  st.awaited.reset();
  st.predicate = nullptr;
  st.leaf = {};
  // Destroying the started coroutine destroys the nested ones it is awaiting, and the
  // destructors of every local still in scope run.
  if (auto root = std::exchange(st.root, {})) root.destroy();
}

std::string ExceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace detail

detail::WaitAwaiter Task::promise_type::await_transform(AsyncOperation& op) {
  op.RegisterWith(*state->engine);
  detail::WaitAwaiter a{state, detail::WaitKind::Operation};
  a.operation = op.slot();
  return a;
}

detail::WaitAwaiter Task::promise_type::await_transform(const TaskHandle& task) {
  if (!task.state()) return {state, detail::WaitKind::NextFrame};  // a refused start: nothing to wait for
  detail::WaitAwaiter a{state, detail::WaitKind::Task};
  a.awaited = task.state();
  return a;
}

// ---- AsyncOperation ----

AsyncOperation::AsyncOperation() : slot_(std::make_shared<detail::OperationSlot>()) {
  slot_->operation = this;
  if (Engine* e = Engine::Current()) RegisterWith(*e);
}

AsyncOperation::~AsyncOperation() { slot_->operation = nullptr; }

void AsyncOperation::RegisterWith(Engine& engine) {
  if (done_ || (engine_ == &engine && !engine_alive_.expired())) return;
  engine_ = &engine;
  engine_alive_ = engine.impl_->alive;
  engine.impl_->operations.push_back(slot_);
}

void AsyncOperation::PollOnce() {
  if (!done_) Poll();
}

void AsyncOperation::Complete() {
  done_ = true;
  progress_ = 1.0f;
}

}  // namespace engine
