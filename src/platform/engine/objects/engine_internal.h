#pragma once
// Engine internals shared by engine.cpp, game_object.cpp, component.cpp, transform.cpp and
// task.cpp. Not for use outside src/platform/engine.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/sibling_list.h"

namespace engine {

namespace detail {
// Stops a task: destroys its coroutine frames now, or (when it is inside a step) once that
// step reaches its next wait.
void StopTask(TaskState& state);
// "what()" of an exception, for log lines.
std::string ExceptionText(const std::exception_ptr& error);
}  // namespace detail

enum class FramePhase { Idle, Start, Physics, Update, Tasks, Late, EndOfFrame, Destroy };

struct Engine::Impl {
  explicit Impl(Engine* engine) : self(engine) {}

  Engine* self;
  // Lets operations tell whether the engine they registered with still runs.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  SiblingList roots;

  // Every component except Transforms, in the order added; destroyed ones are nulled and
  // compacted out between frames, so passes can iterate by index while callbacks add and
  // remove components.
  std::vector<Component*> behaviours;
  // For each frame pass (FixedUpdate, Update, LateUpdate: the bit number of its callback
  // flag), the components whose class takes its callback, in the order added, each with the
  // state the pass tests: a pass walks only its own components and reads nothing of one it
  // does not call, and a pass no component takes walks nothing. Entries are nulled and
  // compacted out with those of `behaviours`.
  struct PassEntry {
    Component* component = nullptr;
    Component::FrameFunction function = nullptr;  // the callback: the class's own or the virtual's
    bool direct = false;  // the class's own function (Component::frame_function)
    bool live = false;  // started, and OnEnable delivered (OnDisable not yet)
  };
  static constexpr int kFramePasses = 3;
  static constexpr int kFixedUpdatePass = 0, kUpdatePass = 1, kLateUpdatePass = 2;
  std::array<std::vector<PassEntry>, kFramePasses> pass_members;
  size_t dead_behaviours = 0;
  // Registered components whose Start has not run yet: a Start pass with none walks nothing.
  size_t unstarted = 0;

  std::vector<std::shared_ptr<detail::TaskState>> tasks;
  std::vector<std::shared_ptr<detail::OperationSlot>> operations;

  struct PendingDestroy {
    Handle<Object> object;
    double due;
  };
  std::vector<PendingDestroy> pending_destroy;

  // Destroyed objects whose memory is released at the next safe point.
  std::vector<std::unique_ptr<Object>> graveyard;
  // Engine callbacks, task steps and traversals on the stack right now.
  int busy = 0;

  // Services in the order they were made (Engine::Service).
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineService>>> services;

  FramePhase phase = FramePhase::Idle;
  double fixed_accumulator = 0;
  std::function<double()> real_clock;
  double real_clock_origin = 0;

  struct BusyScope {
    explicit BusyScope(Impl& i) : impl(i) { ++impl.busy; }
    ~BusyScope() { --impl.busy; }
    Impl& impl;
  };

  // ---- lifecycle ----
  // Runs one callback of a component; an exception is logged and swallowed.
  template <class F>
  void Invoke(Component* c, const char* callback, F&& f) {
    BusyScope scope(*this);
    try {
      f();
    } catch (const std::exception& e) {
      LogCallbackException(c, callback, e.what());
    } catch (...) {
      LogCallbackException(c, callback, "unknown exception");
    }
  }
  void LogCallbackException(Component* c, const char* callback, const char* what);
  // Brings a component's delivered state (awake, enabled) in line with its flags and its
  // object's activeInHierarchy; stops its tasks when the object is inactive.
  void Refresh(Component* c);
  // Recomputes activeInHierarchy of `go` and its subtree from the parent's and the own
  // flags, then refreshes every component whose object changed, parents first.
  void SetHierarchyActive(GameObject* go);
  void Register(Component* c);
  void Unregister(Component* c);
  // Brings the pass entries of `c` in line with its started and enable-delivered flags; called
  // whenever either changes.
  void UpdateLive(Component* c);

  // ---- destruction ----
  void DestroyNow(Object* object);
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void ReleaseIfSafe();
  void ReleaseGraveyard();
  SiblingList& SiblingsOf(GameObject* go);
  // Takes `go` out of its siblings, in constant time; nullptr when it is not there.
  std::unique_ptr<GameObject> DetachFromSiblings(GameObject* go);

  // ---- passes ----
  void StartPass();
  // `pass`: the bit number of the pass's callback flag (Component::FrameCallback).
  void FramePass(const char* callback, int pass);
  void TaskPass();
  void EndOfFramePass();
  void DestroyPass();
  void Housekeeping();
  // Runs one hook of every service; an exception is logged and the next service still runs.
  template <class F>
  void ServicePass(const char* hook, F&& call);
  // Calls one hook of a service; an exception is logged.
  static void CallService(EngineService& service, const char* hook, void (EngineService::*call)());
  // The services' BeginFramePass on construction, EndFramePass (reverse order) on destruction.
  struct FramePassScope {
    explicit FramePassScope(Impl& i);
    ~FramePassScope();
    FramePassScope(const FramePassScope&) = delete;
    FramePassScope& operator=(const FramePassScope&) = delete;
    Impl& impl;
    size_t count;
  };

  // ---- tasks ----
  void ResumeTask(const std::shared_ptr<detail::TaskState>& state);
  bool WaitOver(detail::TaskState& state);

  static void Subtree(GameObject* go, std::vector<GameObject*>& out);
};

}  // namespace engine
