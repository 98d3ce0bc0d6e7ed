#pragma once
// The running engine: the scene (root objects), time, the frame driver, the task scheduler
// and the pending-destroy list.
//
// One Engine object is the running engine. Its constructor makes it current
// (Engine::Current()); its destructor destroys the scene with the usual callbacks (OnDisable,
// then OnDestroy, see Destroy below), stops every task and makes the engine that was current
// before it current again. Tests make one per test.
//
// Threads: the engine is single-threaded. Every call here, on scene objects, components,
// transforms and tasks, happens on the thread that runs the frames (the main thread). Work
// from other threads reaches the engine by being polled from the main thread (see
// AsyncOperation in task.h).
//
// One frame, Step(frame_seconds), in this fixed order:
//   1. time advances: frameCount + 1; deltaTime = frame_seconds * timeScale; game, unscaled
//      and real time advance (time.h);
//   2. Start pass: Start for every component not yet started that is enabled and active;
//   3. physics steps: game time is accumulated and, for each whole fixedDeltaTime in the
//      accumulator, FixedUpdate runs on every started, enabled, active component (none at
//      time scale 0); at most Time::kMaxFixedStepsPerFrame steps run in one frame, and what
//      the accumulator still holds after them is dropped (a slow frame does not make the
//      next ones slower still);
//   4. Start pass again, for components added or enabled by the physics steps;
//   5. Update on every started, enabled, active component, then the tweens advance by the
//      frame's deltaTime (tween.h);
//   6. task phase: unfinished AsyncOperations are polled, then tasks waiting for the next
//      frame, for game or real seconds, for an operation, another task or a predicate are
//      resumed when their wait is over; then the file operations finished on the I/O
//      workers meanwhile resume their tasks (file_io.h);
//   7. LateUpdate on every started, enabled, active component;
//      then the UI's rebuild queue runs (layouts, then graphic meshes; canvas.h);
//   8. end-of-frame waits resume;
//   9. deferred destruction: every Destroy() that is due takes effect.
// Engine services (EngineService below: the physics worlds, the visibility of renderers, the
// scene manager) hook in at two points: PhysicsStep right after the FixedUpdate pass of every
// physics step (simulation and contact events), and LateFrame right after the LateUpdate pass
// (7), before the end-of-frame waits; BeginFramePass and EndFramePass bracket each pass of
// FixedUpdate, Update and LateUpdate callbacks.
// The FixedUpdate, Update and LateUpdate passes skip the components whose class does not take
// that callback (Component::set_frame_callbacks).
// So a component added during a frame wakes and enables at once, starts at the next Start
// pass (of this frame when added before step 4, else of the next) and gets frame callbacks
// from then on. Frame callbacks run in the order the components were added. Components added
// during a pass are not called by that pass (except by the Start passes, which take them too).
//
// Destroy(object, delay) takes effect at the end of the frame (step 9) in which game time
// has reached the delay (delay 0: this frame; called between frames: the next frame). A
// destroyed object stays usable until then. Destroying a GameObject destroys its whole
// subtree in this order: OnDisable on every enabled-and-active component, parents before
// children; then OnDestroy on every woken component, parents before children; then the
// objects are removed and their handles read absent. DestroyImmediate does the same at once.
// The Transform cannot be destroyed on its own (error line). Memory of destroyed objects is
// released at safe points (the end of the frame, or at once when no engine callback is on
// the stack), so raw pointers held by code further up the stack stay valid memory, but
// every Handle turns absent as soon as the destruction is done.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/task.h"
#include "platform/engine/objects/time.h"
#include "platform/engine/objects/transform.h"

namespace engine {

class Engine;

// Frame stages that the engine's later rooms join (the tweens, the UI's rebuild queue, the
// file I/O workers' completions), so that the frame loop need not know them. A hook is a plain
// function, installed for the whole process by its room the first time that room is used;
// installing it again does nothing. Hooks of one stage run in the order they were installed.
// Main thread only.
enum class FrameStage {
  AfterUpdate,      // right after the Update pass (step 5)
  AfterTasks,       // at the end of the task phase (step 6)
  AfterLateUpdate,  // right after the LateUpdate pass (step 7)
  Shutdown,         // in the engine's destructor, once the scene is gone, before tasks stop
};
using FrameStageHook = void (*)(Engine& engine);
void InstallFrameStageHook(FrameStage stage, FrameStageHook hook);

// A part of the engine that exists once per engine, made on first use by Engine::Service<T>()
// (T constructible from Engine&), and destroyed with the engine after its scene. Services hook
// into the frame at the points named in the header comment, in the order they were made.
class EngineService {
 public:
  virtual ~EngineService() = default;
  // After the FixedUpdate pass of each physics step; `fixed_delta` is the step's length.
  virtual void PhysicsStep(float fixed_delta) {}
  // Once a frame, after the LateUpdate pass.
  virtual void LateFrame() {}
  // Around every pass of frame callbacks (FixedUpdate, Update, LateUpdate): BeginFramePass
  // right before the pass's first callback, EndFramePass right after its last, the services
  // that began ending in the reverse order. For work that the callbacks of one pass share.
  virtual void BeginFramePass() {}
  virtual void EndFramePass() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine, or nullptr when there is none.
  static Engine* Current();

  // ---- scene ----
  // A new active object, under `parent` (last child) or at the scene root.
  GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
  std::vector<GameObject*> RootObjects() const;
  // See GameObject::Find.
  GameObject* Find(std::string_view name_or_path) const;

  // ---- destruction ----
  void Destroy(Object* object, float delay_seconds = 0);
  void DestroyImmediate(Object* object);

  // ---- frames ----
  // Runs one frame (see the order above). A negative or non-finite frame time counts as 0.
  // Refused (error line) when called from inside a frame.
  void Step(float frame_seconds);
  // Runs `frames` frames of `frame_seconds` each.
  void Run(int frames, float frame_seconds = 1.0f / 60.0f);
  bool inFrame() const { return in_frame_; }

  // ---- time ----
  const TimeState& time() const { return time_; }
  void set_timeScale(float scale);
  void set_fixedDeltaTime(float seconds);
  // Real time from a clock (seconds, any origin) instead of from the frame times given to
  // Step; realtimeSinceStartup then reads the clock live. nullptr restores the default.
  void set_real_clock(std::function<double()> clock);
  double realtimeSinceStartup() const;

  // ---- application events, sent to every woken component on an active object ----
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();

  // ---- tasks ----
  // Tasks started and not yet finished.
  size_t runningTaskCount() const;

  // ---- engine events of one object ----
  // Calls `call` for every woken component of `object` that is not being destroyed, while the
  // object is active in the hierarchy (contacts, triggers, visibility, pointer and animation
  // events go out this way; each receiver tests for its handler interface). An exception is
  // logged like one of a lifecycle callback, naming `callback`, and the next component still
  // gets the event. Components added meanwhile wait for the next event.
  void SendToComponents(GameObject* object, const char* callback, const std::function<void(Component&)>& call);

  // ---- services ----
  // The engine's service of type T, made on first use.
  template <class T>
  T& Service() {
    if (EngineService* found = FindService(typeid(T))) return static_cast<T&>(*found);
    return static_cast<T&>(AddService(typeid(T), std::make_unique<T>(*this)));
  }
  // The service of type T when it has been made, else nullptr.
  template <class T>
  T* FindService() const {
    return static_cast<T*>(FindService(typeid(T)));
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class AsyncOperation;
  friend class FileIo;
  friend struct detail::WaitAwaiter;
  EngineService* FindService(std::type_index type) const;
  EngineService& AddService(std::type_index type, std::unique_ptr<EngineService> service);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TimeState time_;
  bool in_frame_ = false;
};

// The current engine's factory: a new active object, under `parent` or at the scene root.
// Throws std::logic_error when no engine is running.
GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
// Destroys a GameObject (with its subtree) or a Component at the end of the frame, after
// `delay_seconds` of game time. Null and already destroyed objects are ignored.
void Destroy(Object* object, float delay_seconds = 0);
// Destroys at once, with the same callbacks.
void DestroyImmediate(Object* object);

}  // namespace engine
