#pragma once
// Tasks: C++20 coroutines owned by a component, resumed by the engine's frame driver.
//
//   engine::Task Blink(Light* light, int times) {
//     for (int i = 0; i < times; ++i) {
//       light->Toggle();
//       co_await engine::WaitForSeconds{0.5f};
//     }
//   }
//   engine::TaskHandle h = component->StartCoroutine(Blink(light, 3));
//
// A Task does nothing until it is started: StartCoroutine runs its first step inside the
// call, up to its first wait. A step waits with `co_await` on one of:
//   engine::NextFrame{}                the next frame's task phase
//   engine::EndOfFrame{}               the end of the current frame (the only wait that may
//                                      resume within the frame it was entered in); entered
//                                      at or after the end-of-frame phase, or between
//                                      frames, it resumes at the end of the next frame
//   engine::WaitForSeconds{s}          game time (scaled; stands still at time scale 0)
//   engine::WaitForSecondsRealtime{s}  real time
//   engine::WaitUntil{pred} / WaitWhile{pred}   polled once a frame
//   an AsyncOperation (by reference or std::shared_ptr)   polled once a frame
//   a TaskHandle                       until that task finishes (done, failed or stopped)
//   another Task (a call such as `co_await Fade(0.3f);`)  runs inline as a nested step of
//                                      this task, with its own waits, and returns to it
// GCC 12 destroys some temporaries of a co_await expression twice (the operand's own
// temporaries, such as a lambda or a std::string built in the expression). Build anything
// with a destructor that the wait needs as a named local first, then await:
//   engine::WaitUntil ready([this] { return loaded_; });
//   co_await ready;
// Passing named objects by reference to a nested Task that is awaited at once is fine.
// Every wait except EndOfFrame resumes no earlier than the next frame, even when its
// condition already holds. Waits resume in the frame's task phase (see engine.h), in the
// order the tasks were started.
//
// Failure: an exception that leaves a task's body ends the task as failed and is logged at
// Exception level with the owning component's type and object name. A task that awaits a
// failed task (or a nested Task that throws) receives the same exception from its co_await;
// when it lets that exception escape too, it fails with it without logging it a second time.
//
// Stopping: StopCoroutine, StopAllCoroutines, deactivating the owner's object (not merely
// disabling the component) and destroying the owner stop its tasks: their coroutine frames are
// destroyed, so the destructors of their locals run. A task that stops itself (or whose owner
// is deactivated or destroyed immediately from inside it) runs on to its next wait and is
// destroyed there.
//
// Lifetimes: a coroutine lambda's captures live in the lambda object, not in the coroutine
// frame; pass what the task needs as parameters (copied into the frame), not captures.
//
// Main thread only, like the rest of the engine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Component;
class Engine;
class AsyncOperation;

struct NextFrame {};
struct EndOfFrame {};
struct WaitForSeconds {
  float seconds = 0;
};
struct WaitForSecondsRealtime {
  float seconds = 0;
};
// The predicate waits keep their predicate behind a shared pointer, so the wait objects are
// cheap to copy; await them as named locals (see above).
struct WaitUntil {
  template <class F>
  explicit WaitUntil(F predicate) : predicate(std::make_shared<std::function<bool()>>(std::move(predicate))) {}
  std::shared_ptr<std::function<bool()>> predicate;
};
struct WaitWhile {
  template <class F>
  explicit WaitWhile(F predicate) : predicate(std::make_shared<std::function<bool()>>(std::move(predicate))) {}
  std::shared_ptr<std::function<bool()>> predicate;
};

namespace detail {

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Operation, Task, Until, While };
enum class TaskStatus { Running, Done, Failed, Stopped };

struct OperationSlot {
  AsyncOperation* operation = nullptr;  // cleared when the operation is destroyed
};

// The engine's record of one started task. Shared by the engine's scheduler, the owning
// component and every TaskHandle; the coroutine frames belong to it.
struct TaskState {
  Engine* engine = nullptr;
  Component* owner = nullptr;          // cleared when the owner goes away
  std::coroutine_handle<> root;        // the started coroutine
  std::coroutine_handle<> leaf;        // the innermost coroutine, the one to resume
  TaskStatus status = TaskStatus::Running;
  bool running = false;                // inside a step right now
  bool stop_requested = false;         // stop once the current step reaches a wait
  std::exception_ptr error;            // why it failed
  std::exception_ptr received_error;   // last error handed to it by an await
  std::exception_ptr resume_error;     // error the current wait resumes with

  WaitKind wait = WaitKind::None;
  int64_t wait_frame = 0;              // frame the wait was entered in (EndOfFrame: target)
  double wait_until = 0;               // GameTime / RealTime deadline
  std::shared_ptr<OperationSlot> operation;
  std::shared_ptr<const void> operation_keep_alive;
  std::shared_ptr<TaskState> awaited;
  std::function<bool()> predicate;

  bool finished() const { return status != TaskStatus::Running; }
};

}  // namespace detail

class TaskHandle;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept;
  ~Task();

  // True when this holds a coroutine that has not been started or awaited yet.
  bool valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine over (to the scheduler or to an awaiting task).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// A started task, as StartCoroutine returns it. Cheap to copy; empty when the start was
// refused. Awaitable from another task.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

  bool empty() const { return state_ == nullptr; }
  explicit operator bool() const { return state_ != nullptr; }
  // Not finished yet.
  bool running() const { return state_ && !state_->finished(); }
  // Finished in any way (done, failed or stopped); an empty handle counts as finished.
  bool isDone() const { return !running(); }
  bool succeeded() const { return state_ && state_->status == detail::TaskStatus::Done; }
  bool failed() const { return state_ && state_->status == detail::TaskStatus::Failed; }
  bool stopped() const { return state_ && state_->status == detail::TaskStatus::Stopped; }
  std::exception_ptr error() const { return state_ ? state_->error : nullptr; }
  Component* owner() const { return state_ ? state_->owner : nullptr; }

  const std::shared_ptr<detail::TaskState>& state() const { return state_; }
  bool operator==(const TaskHandle& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::TaskState> state_;
};

// Base of the engine's asynchronous operations (bundle loads, web requests, ...). The engine
// polls every unfinished operation once a frame, at the start of the task phase: Poll() lets
// the operation advance (check a worker, a transfer); it calls Complete() when done. A task
// awaiting it resumes in the task phase of the first frame (after the one it started
// waiting in) that finds it done. An operation destroyed while awaited resumes its waiter
// with an error. Main thread only: work done on other threads is picked up in Poll().
class AsyncOperation {
 public:
  AsyncOperation();
  virtual ~AsyncOperation();
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool isDone() const { return done_; }
  // Share done, 0 to 1; 1 once done.
  float progress() const { return done_ ? 1.0f : progress_; }

  // Called by the engine once a frame while not done. Public so that owners can drive an
  // operation themselves (for example a synchronous wait); calling it after completion is a
  // no-op.
  void PollOnce();

  const std::shared_ptr<detail::OperationSlot>& slot() const { return slot_; }
  // Makes the engine poll this operation (done by the constructor for the current engine;
  // awaiting it from a task registers it with that task's engine).
  void RegisterWith(Engine& engine);

 protected:
  // Advance; call Complete() when finished. Default: nothing (completed from outside).
  virtual void Poll() {}
  void SetProgress(float progress) { progress_ = progress; }
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0;
  Engine* engine_ = nullptr;           // the engine polling it
  std::weak_ptr<int> engine_alive_;    // expires with that engine
  std::shared_ptr<detail::OperationSlot> slot_;
};

namespace detail {
// The awaiter every wait turns into inside a Task.
struct WaitAwaiter {
  WaitAwaiter(TaskState* s, WaitKind k, double seconds = 0, std::function<bool()> pred = {})
      : state(s), kind(k), amount(seconds), predicate(std::move(pred)) {}

  TaskState* state;
  WaitKind kind;
  double amount = 0;                          // seconds for GameTime / RealTime
  std::function<bool()> predicate;            // Until / While
  std::shared_ptr<OperationSlot> operation;   // Operation
  std::shared_ptr<const void> keep_alive;     // Operation held by shared_ptr
  std::shared_ptr<TaskState> awaited;         // Task

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume();
};

// Runs a nested Task inline as part of the awaiting task.
struct NestedAwaiter {
  Task::Handle inner;
  ~NestedAwaiter();
  bool await_ready() const noexcept { return !inner; }
  std::coroutine_handle<> await_suspend(Task::Handle outer) noexcept;
  void await_resume();
};
}  // namespace detail

struct Task::promise_type {
  detail::TaskState* state = nullptr;
  std::coroutine_handle<> continuation;  // the awaiting coroutine of a nested Task
  std::exception_ptr error;

  Task get_return_object() { return Task(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  detail::WaitAwaiter await_transform(NextFrame) { return {state, detail::WaitKind::NextFrame}; }
  detail::WaitAwaiter await_transform(EndOfFrame) { return {state, detail::WaitKind::EndOfFrame}; }
  detail::WaitAwaiter await_transform(WaitForSeconds w) { return {state, detail::WaitKind::GameTime, w.seconds}; }
  detail::WaitAwaiter await_transform(WaitForSecondsRealtime w) {
    return {state, detail::WaitKind::RealTime, w.seconds};
  }
  detail::WaitAwaiter await_transform(const WaitUntil& w) { return {state, detail::WaitKind::Until, 0, *w.predicate}; }
  detail::WaitAwaiter await_transform(const WaitWhile& w) { return {state, detail::WaitKind::While, 0, *w.predicate}; }
  detail::WaitAwaiter await_transform(AsyncOperation& op);
  template <class T, std::enable_if_t<std::is_base_of_v<AsyncOperation, T>, int> = 0>
  detail::WaitAwaiter await_transform(const std::shared_ptr<T>& op) {
    if (!op) return {state, detail::WaitKind::NextFrame};  // nothing to wait for
    detail::WaitAwaiter a = await_transform(static_cast<AsyncOperation&>(*op));
    a.keep_alive = op;
    return a;
  }
  detail::WaitAwaiter await_transform(const TaskHandle& task);
  detail::NestedAwaiter await_transform(Task&& task) { return {task.Release()}; }
};

}  // namespace engine
