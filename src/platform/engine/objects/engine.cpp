/*
 * Runs the scene frame by frame: a step moves the clocks, then goes through start, physics,
 * update, tasks, late update, end of frame and destruction in that fixed order. Changes to an
 * object's or component's state end in Refresh, which compares the flags with what was already
 * delivered and calls Awake, OnEnable or OnDisable as needed. Callbacks may add or destroy things
 * in the middle of a walk, so the lists are walked by index and dead entries are nulled, then
 * squeezed out after the frame. Destruction likewise has two halves: handles are emptied at once,
 * while the memory waits in a graveyard until no busy scope is open.
 */
#include "platform/engine/objects/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {
namespace {
// Live engines, oldest first; the current one is the newest. Main thread only.
std::vector<Engine*>& LiveEngines() {
  // Built on first use, so an engine constructed during static initialization in another source
  // file still finds a ready list.
  static std::vector<Engine*> engines;
  return engines;
}

// Slack for comparing accumulated clocks with deadlines: sums of float frame times drift by
// far less than this, and no game wait is that fine.
constexpr double kClockSlack = 1e-6;

// One list of hooks per stage, indexed by the enum's numeric value, so a new stage with a value
// above 3 needs a larger array here and in the return type. The lists belong to the process rather
// than to an engine, which is why a hook gets the engine as its argument.
std::array<std::vector<FrameStageHook>, 4>& FrameStageHooks() {
  static std::array<std::vector<FrameStageHook>, 4> hooks;
  return hooks;
}

void RunFrameStage(FrameStage stage, Engine& engine) {
  // By index: a hook may install another (which then runs in this stage too).
  auto& hooks = FrameStageHooks()[static_cast<size_t>(stage)];
  for (size_t i = 0; i < hooks.size(); ++i) hooks[i](engine);
}
}  // namespace

void InstallFrameStageHook(FrameStage stage, FrameStageHook hook) {
  auto& hooks = FrameStageHooks()[static_cast<size_t>(stage)];
  // Installing the same hook again changes nothing, and hooks run in the order of their first
  // installation.
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

// ---------------------------------------------------------------------------------------
// Engine

Engine::Engine() : impl_(std::make_unique<Impl>(this)) { LiveEngines().push_back(this); }

Engine::~Engine() {
  Impl& impl = *impl_;
  impl.pending_destroy.clear();
  // Objects created by OnDestroy callbacks are destroyed in the next round.
  for (int round = 0; round < 16 && !impl.roots.empty(); ++round) {
    // Raw pointers are copied first because DestroyObjectNow takes objects out of impl.roots. A
    // root that an earlier root's callback destroyed is still in memory, since the graveyard is
    // emptied after this loop, so its destroying_ flag can be read and the call returns.
    std::vector<GameObject*> roots;
    for (auto& r : impl.roots) roots.push_back(r.get());
    for (GameObject* go : roots) impl.DestroyObjectNow(go);
    impl.pending_destroy.clear();
    impl.ReleaseGraveyard();
  }
  if (!impl.roots.empty()) {
    Log::Error("Engine shut down while objects kept creating objects in OnDestroy; released without callbacks");
    for (auto& r : impl.roots) {
      std::vector<GameObject*> all;
      Impl::Subtree(r.get(), all);
      for (GameObject* go : all) {
        // Handles are emptied across the whole subtree before any memory goes, so destructors run
        // by the clear below cannot reach a half-destroyed object through a handle.
        go->control()->object = nullptr;
        for (auto& c : go->components_) c->control()->object = nullptr;
      }
    }
    impl.roots.clear();
  }
  RunFrameStage(FrameStage::Shutdown, *this);
  // Walks a copy, because stopping a task runs the destructors in its coroutine frame, and these
  // may change the list.
  for (auto& t : std::vector(impl.tasks)) detail::StopTask(*t);
  impl.tasks.clear();
  impl.operations.clear();
  impl.ReleaseGraveyard();
  // Services go last, newest first: the scene's components may use them until they are gone.
  while (!impl.services.empty()) impl.services.pop_back();
  // Comes last, so destructors of scene objects and services that ask for Current() can still get
  // this engine when it is the newest.
  std::erase(LiveEngines(), this);
}

Engine* Engine::Current() { return LiveEngines().empty() ? nullptr : LiveEngines().back(); }

GameObject* Engine::CreateGameObject(std::string name, GameObject* parent) {
  // A destroyed or foreign parent does not make the call fail: the error is logged and the object
  // is created at the root, so the caller still gets an object.
  if (parent && !parent->control()->object) {
    Log::Error("CreateGameObject: the parent of '" + name + "' is destroyed; made at the root");
    parent = nullptr;
  }
  if (parent && parent->engine_ != this) {
    Log::Error("CreateGameObject: the parent '" + parent->name() + "' belongs to another engine; made at the root");
    parent = nullptr;
  }
  std::unique_ptr<GameObject> go(new GameObject(this, std::move(name)));
  // Taken before the move into the parent's or the root list leaves `go` empty.
  GameObject* raw = go.get();
  raw->parent_ = parent;
  raw->active_in_hierarchy_ = parent ? parent->active_in_hierarchy_ : true;
  if (parent)
    parent->children_.push_back(std::move(go));
  else
    impl_->roots.push_back(std::move(go));
  return raw;
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> out;
  out.reserve(impl_->roots.size());
  for (auto& r : impl_->roots) out.push_back(r.get());
  return out;
}

namespace {
// The parts are views into `path`, which must outlive them. "UI/Panel" gives "UI" and "Panel"; a
// doubled or trailing slash gives an empty part, and so does an empty path. Find rejects empty
// parts.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// `go` is named parts[i]; the rest of the path continues through its children.
GameObject* MatchPath(GameObject* go, const std::vector<std::string_view>& parts, size_t i) {
  if (go->name() != parts[i]) return nullptr;
  // Testing the last object is enough, since an object below an inactive one is not active in the
  // hierarchy. When several siblings share a name, the loop below goes on to the next one if the
  // first does not lead to the rest of the path.
  if (i + 1 == parts.size()) return go->activeInHierarchy() ? go : nullptr;
  Transform* t = go->transform();
  for (int k = 0; k < t->childCount(); ++k)
    if (GameObject* found = MatchPath(t->GetChild(k)->gameObject(), parts, i + 1)) return found;
  return nullptr;
}

// Depth first, an object before its children, trying the whole path at every active object. So
// "B/C" is found under a root "A" although the path does not name "A".
GameObject* FindAnywhere(GameObject* go, const std::vector<std::string_view>& parts) {
  if (!go->activeInHierarchy()) return nullptr;  // nothing below an inactive object is active
  if (GameObject* found = MatchPath(go, parts, 0)) return found;
  Transform* t = go->transform();
  for (int k = 0; k < t->childCount(); ++k)
    if (GameObject* found = FindAnywhere(t->GetChild(k)->gameObject(), parts)) return found;
  return nullptr;
}
}  // namespace

// A leading slash ties the first name to a root object; without it the path may begin at any
// depth. "/" alone leaves one empty part after the prefix is removed and finds nothing.
GameObject* Engine::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  bool absolute = path.front() == '/';
  if (absolute) path.remove_prefix(1);
  auto parts = SplitPath(path);
  for (auto p : parts)
    if (p.empty()) return nullptr;
  for (auto& r : impl_->roots) {
    if (absolute) {
      if (GameObject* found = MatchPath(r.get(), parts, 0)) return found;
    } else if (GameObject* found = FindAnywhere(r.get(), parts)) {
      return found;
    }
  }
  return nullptr;
}

// Marks the target and queues it; no callback runs here. A second call on the same target adds a
// second entry: the earlier deadline wins, and the other entry is dropped once its handle is
// empty.
void Engine::Destroy(Object* object, float delay_seconds) {
  if (!object || !object->control()->object) return;
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying the Transform of '" + object->name() +
               "' is not allowed; destroy its GameObject instead");
    return;
  }
  if (auto* c = dynamic_cast<Component*>(object)) {
    c->destroy_pending_ = true;
  } else if (auto* go = dynamic_cast<GameObject*>(object)) {
    go->destroy_pending_ = true;
  }
  // Negative, NaN and infinite delays count as zero. The deadline is in game time, so it follows
  // time_scale and stands still at scale 0: at time 10 a delay of 2.5 is due at 12.5.
  double delay = std::isfinite(delay_seconds) && delay_seconds > 0 ? delay_seconds : 0.0;
  impl_->pending_destroy.push_back({Handle<Object>(object), time_.time + delay});
}

// Callbacks have run and handles are empty when this returns. The memory is freed here too, unless
// a callback or a pass further up the stack holds a busy scope.
void Engine::DestroyImmediate(Object* object) {
  if (!object || !object->control()->object) return;
  impl_->DestroyNow(object);
  impl_->ReleaseIfSafe();
}

void Engine::Step(float frame_seconds) {
  // A nested step would move the clocks and run the passes inside a pass that is still walking its
  // lists.
  if (in_frame_) {
    Log::Error("Engine::Step called from inside a frame; ignored");
    return;
  }
  Impl& impl = *impl_;
  double dt = std::isfinite(frame_seconds) && frame_seconds > 0 ? frame_seconds : 0.0;
  in_frame_ = true;

  // 1. time
  time_.frame_count += 1;
  time_.unscaled_delta_time = static_cast<float>(dt);
  // Game time uses the scaled delta and unscaled time the raw one: a frame of 0.02 s at scale 0.5
  // adds 0.01 to time and 0.02 to unscaled_time. Without a real clock, realtime also advances by
  // the raw delta.
  time_.delta_time = static_cast<float>(dt * time_.time_scale);
  time_.time += time_.delta_time;
  time_.unscaled_time += dt;
  time_.realtime = impl.real_clock ? impl.real_clock() - impl.real_clock_origin : time_.realtime + dt;

  // 2. Start
  impl.StartPass();

  // 3. physics steps
  impl.phase = FramePhase::Physics;
  impl.fixed_accumulator += time_.delta_time;
  // With a fixed delta of 0.02, a frame that brings the accumulator to 0.05 runs two steps and
  // carries 0.01 over. The 1e-9 lets a step run when rounding leaves the sum a hair short; the
  // tiny negative remainder this can leave is set to zero after the loop.
  for (int steps = 0; impl.fixed_accumulator + 1e-9 >= time_.fixed_delta_time; ++steps) {
    // Bounds the work of one frame. After a long stall the backlog is discarded, so fixed_time
    // falls behind game time rather than later frames having to catch up.
    if (steps == Time::kMaxFixedStepsPerFrame) {
      impl.fixed_accumulator = 0;  // the rest is dropped
      break;
    }
    // The fixed delta is read anew in each round, so a value set by a callback applies from there
    // on, including to this step's PhysicsStep if FixedUpdate changed it.
    impl.fixed_accumulator -= time_.fixed_delta_time;
    time_.fixed_time += time_.fixed_delta_time;
    time_.in_fixed_step = true;
    impl.FramePass("FixedUpdate", Impl::kFixedUpdatePass);
    impl.ServicePass("PhysicsStep", [this](EngineService& s) { s.PhysicsStep(time_.fixed_delta_time); });
    time_.in_fixed_step = false;
  }
  if (impl.fixed_accumulator < 0) impl.fixed_accumulator = 0;

  // 4. Start again, 5. Update
  impl.StartPass();
  // The Start pass just before lets components that the physics steps added or enabled be started
  // ahead of their first Update.
  impl.phase = FramePhase::Update;
  impl.FramePass("Update", Impl::kUpdatePass);
  RunFrameStage(FrameStage::AfterUpdate, *this);

  // 6. tasks
  impl.TaskPass();

  // 7. LateUpdate
  impl.phase = FramePhase::Late;
  impl.FramePass("LateUpdate", Impl::kLateUpdatePass);
  // 7b. the UI's rebuild queue: layouts, then meshes (canvas.h)
  RunFrameStage(FrameStage::AfterLateUpdate, *this);
  impl.ServicePass("LateFrame", [](EngineService& s) { s.LateFrame(); });

  // 8. end of frame, 9. deferred destruction
  impl.EndOfFramePass();
  impl.DestroyPass();

  impl.phase = FramePhase::Idle;
  in_frame_ = false;
  // Runs after the last pass because it moves entries that the passes address by index.
  impl.Housekeeping();
}

void Engine::Run(int frames, float frame_seconds) {
  for (int i = 0; i < frames; ++i) Step(frame_seconds);
}

void Engine::set_timeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0) {
    Log::Error("timeScale must be a finite value >= 0; ignored");
    return;
  }
  time_.time_scale = scale;
}

void Engine::set_fixedDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds < Time::kMinFixedDeltaTime) {
    Log::Error("fixedDeltaTime must be a finite value >= 0.0001; ignored");
    return;
  }
  time_.fixed_delta_time = seconds;
}

void Engine::set_real_clock(std::function<double()> clock) {
  // Read through the old clock before it is replaced. If real time stands at 5 and the new clock
  // reads 100, the origin becomes 95, so a later reading of 101 gives 6. An empty function returns
  // to the stored realtime, which Step then advances.
  double now = realtimeSinceStartup();
  impl_->real_clock = std::move(clock);
  // Real time continues from where it stands rather than jumping to the clock's origin.
  if (impl_->real_clock) impl_->real_clock_origin = impl_->real_clock() - now;
  time_.realtime = now;
}

double Engine::realtimeSinceStartup() const {
  return impl_->real_clock ? impl_->real_clock() - impl_->real_clock_origin : time_.realtime;
}

void Engine::SendApplicationPause(bool paused) {
  Impl& impl = *impl_;
  // The size is read afresh on each turn, so a component that a callback registers and wakes gets
  // the broadcast as well. Null entries are components destroyed since the last housekeeping. The
  // two broadcasts below work the same way.
  for (size_t i = 0; i < impl.behaviours.size(); ++i) {
    Component* c = impl.behaviours[i];
    if (!c || !c->awoken_ || c->destroying_ || !c->game_object_->active_in_hierarchy_) continue;
    impl.Invoke(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
}

void Engine::SendApplicationFocus(bool focused) {
  Impl& impl = *impl_;
  for (size_t i = 0; i < impl.behaviours.size(); ++i) {
    Component* c = impl.behaviours[i];
    if (!c || !c->awoken_ || c->destroying_ || !c->game_object_->active_in_hierarchy_) continue;
    impl.Invoke(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
  }
}

void Engine::SendApplicationQuit() {
  Impl& impl = *impl_;
  for (size_t i = 0; i < impl.behaviours.size(); ++i) {
    Component* c = impl.behaviours[i];
    if (!c || !c->awoken_ || c->destroying_ || !c->game_object_->active_in_hierarchy_) continue;
    impl.Invoke(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
}

void Engine::SendToComponents(GameObject* object, const char* callback,
                              const std::function<void(Component&)>& call) {
  if (!object || !object->control()->object || !object->active_in_hierarchy_) return;
  Impl& impl = *impl_;
  // Keeps the memory of destroyed objects until the function ends: `object` is read again after
  // each callback, and a callback may have destroyed it.
  Impl::BusyScope scope(impl);
  // A snapshot of handles, because a callback may change the component list. Components added
  // meanwhile are not called, and one destroyed by an earlier receiver is skipped since its handle
  // is empty. The Transform is left out through has_enabled_flag_.
  std::vector<Handle<Component>> receivers;
  receivers.reserve(object->components_.size());
  for (auto& c : object->components_)
    if (c->awoken_ && !c->destroying_ && c->has_enabled_flag_) receivers.emplace_back(c.get());
  for (auto& h : receivers) {
    Component* c = h.get();
    if (!c || c->destroying_ || !object->active_in_hierarchy_) continue;
    impl.Invoke(c, callback, [&] { call(*c); });
  }
}

EngineService* Engine::FindService(std::type_index type) const {
  for (auto& [t, s] : impl_->services)
    if (t == type) return s.get();
  return nullptr;
}

// The returned reference stays valid when more services are added, since the list owns them by
// pointer. The order of adding is the order in which hooks run, and shutdown goes through it
// backwards.
EngineService& Engine::AddService(std::type_index type, std::unique_ptr<EngineService> service) {
  impl_->services.emplace_back(type, std::move(service));
  return *impl_->services.back().second;
}

size_t Engine::runningTaskCount() const {
  return static_cast<size_t>(std::count_if(impl_->tasks.begin(), impl_->tasks.end(),
                                           [](const auto& t) { return !t->finished(); }));
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void Engine::Impl::LogCallbackException(Component* c, const char* callback, const char* what) {
  std::string object = c->game_object_ ? c->game_object_->name() : std::string();
  Log::Exception(std::string("Exception in ") + callback + " of " + c->TypeName() + " on '" + object + "': " + what);
}

// Can be called after any change of flags: if the callbacks already match the state, nothing is
// delivered. Awake ignores the enabled flag, so a disabled component on an active object wakes
// without getting OnEnable.
void Engine::Impl::Refresh(Component* c) {
  GameObject* go = c->game_object_;
  if (!go || !c->has_enabled_flag_) return;
  BusyScope scope(*this);
  if (!c->awoken_ && !c->destroying_ && go->active_in_hierarchy_) {
    // Set before the call, so a Refresh started from inside Awake does not deliver Awake again. If
    // Awake turns the component off, that inner Refresh has nothing to undo, and `want` below
    // comes out false, so OnEnable is not called.
    c->awoken_ = true;
    Invoke(c, "Awake", [c] { c->Awake(); });
  }
  // Callbacks may have changed any flag: decide on the state as it is now.
  bool want = c->awoken_ && c->enabled_ && go->active_in_hierarchy_ && !c->destroying_;
  if (want && !c->enable_delivered_) {
    c->enable_delivered_ = true;
    UpdateLive(c);
    Invoke(c, "OnEnable", [c] { c->OnEnable(); });
  } else if (!want && c->enable_delivered_) {
    c->enable_delivered_ = false;
    UpdateLive(c);
    Invoke(c, "OnDisable", [c] { c->OnDisable(); });
  }
  // Turning off just the component leaves its tasks running; they end when the object becomes
  // inactive or destruction has begun.
  if (!go->active_in_hierarchy_ || c->destroying_) c->StopAllCoroutines();
}

void Engine::Impl::Subtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (auto& child : go->children_) Subtree(child.get(), out);
}

void Engine::Impl::SetHierarchyActive(GameObject* go) {
  BusyScope scope(*this);
  // Flags first, for the whole subtree, so that every callback sees the final state.
  std::vector<GameObject*> changed;
  struct Walk {
    static void Run(GameObject* o, bool parent_active, std::vector<GameObject*>& changed) {
      // An object whose state does not change ends the walk on its branch. If A is switched off
      // and its child B was already off, only A changes here: B and everything under it were
      // inactive before.
      bool now = parent_active && o->active_self_ && !o->destroying_;
      if (now == o->active_in_hierarchy_) return;  // its subtree keeps its state too
      o->active_in_hierarchy_ = now;
      changed.push_back(o);
      for (auto& child : o->children_) Run(child.get(), now, changed);
    }
  };
  bool parent_active = go->parent_ ? go->parent_->active_in_hierarchy_ : true;
  Walk::Run(go, parent_active, changed);
  // Collected before the first callback, since callbacks may add or remove components and
  // children. The liveness test in the next loop reads components that may be destroyed by then,
  // which works because the busy scope holds their memory.
  std::vector<Component*> components;
  for (GameObject* o : changed)
    for (auto& c : o->components_) components.push_back(c.get());
  for (Component* c : components)
    if (c->control()->object) Refresh(c);
}

// The callback mask must not change after this: Unregister and UpdateLive use it to tell which
// pass_index_ values are meaningful. The Transform is never listed, so passes and broadcasts do
// not see it.
void Engine::Impl::Register(Component* c) {
  if (!c->has_enabled_flag_) return;
  c->behaviour_index_ = behaviours.size();
  behaviours.push_back(c);
  const bool live = c->started_ && c->enable_delivered_;
  // The virtual callbacks, for the classes that name no function of their own.
  static constexpr Component::FrameFunction kVirtual[kFramePasses] = {
      [](Component* x) { x->FixedUpdate(); },
      [](Component* x) { x->Update(); },
      [](Component* x) { x->LateUpdate(); },
  };
  for (int p = 0; p < kFramePasses; ++p) {
    // Passes 0, 1 and 2 map to the flags 1, 2 and 4. A component with mask 5 enters the lists of
    // FixedUpdate and LateUpdate and has no entry in that of Update.
    const auto callback = static_cast<Component::FrameCallback>(1u << p);
    if (!(c->frame_callbacks_ & callback)) continue;
    Component::FrameFunction function = c->frame_function(callback);
    c->pass_index_[p] = static_cast<uint32_t>(pass_members[p].size());
    pass_members[p].push_back({c, function ? function : kVirtual[p], function != nullptr, live});
  }
  if (!c->started_) ++unstarted;
}

void Engine::Impl::Unregister(Component* c) {
  if (!c->has_enabled_flag_) return;
  // The entry is nulled, not erased, so the indices of a running pass and of the other components
  // stay right until Housekeeping. Comparing it with `c` makes a second call do nothing, which
  // keeps the two counters from being changed twice.
  if (c->behaviour_index_ < behaviours.size() && behaviours[c->behaviour_index_] == c) {
    behaviours[c->behaviour_index_] = nullptr;
    for (int p = 0; p < kFramePasses; ++p) {
      auto& members = pass_members[p];
      if ((c->frame_callbacks_ & (1u << p)) && c->pass_index_[p] < members.size() &&
          members[c->pass_index_[p]].component == c)
        members[c->pass_index_[p]] = {};
    }
    ++dead_behaviours;
    if (!c->started_) --unstarted;
  }
}

// Frame passes test this copied bit instead of the component's own flags, so it must be called
// after every change of started_ or enable_delivered_.
void Engine::Impl::UpdateLive(Component* c) {
  if (!c->has_enabled_flag_) return;
  const bool live = c->started_ && c->enable_delivered_;
  for (int p = 0; p < kFramePasses; ++p) {
    auto& members = pass_members[p];
    if ((c->frame_callbacks_ & (1u << p)) && c->pass_index_[p] < members.size() &&
        members[c->pass_index_[p]].component == c)
      members[c->pass_index_[p]].live = live;
  }
}

// ---------------------------------------------------------------------------------------
// Destruction

void Engine::Impl::DestroyNow(Object* object) {
  if (!object || !object->control()->object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  }
}

SiblingList& Engine::Impl::SiblingsOf(GameObject* go) { return go->parent_ ? go->parent_->children_ : roots; }

std::unique_ptr<GameObject> Engine::Impl::DetachFromSiblings(GameObject* go) { return SiblingsOf(go).Take(go); }

void Engine::Impl::DestroyObjectNow(GameObject* go) {
  if (go->destroying_ || !go->control()->object) return;
  BusyScope scope(*this);
  std::vector<GameObject*> objects;
  Subtree(go, objects);
  for (GameObject* o : objects) {
    // The whole subtree is marked before the first callback. A callback that destroys any part of
    // it returns early, and Refresh then sees every component as unwanted: it can deliver
    // OnDisable but no longer Awake or OnEnable.
    o->destroying_ = true;
    o->active_in_hierarchy_ = false;
    for (auto& c : o->components_) c->destroying_ = true;
  }
  std::vector<Component*> components;
  for (GameObject* o : objects)
    for (auto& c : o->components_) components.push_back(c.get());
  // OnDisable for the whole subtree, parents first, then OnDestroy likewise.
  for (Component* c : components) Refresh(c);
  for (Component* c : components) {
    if (c->awoken_ && c->has_enabled_flag_ && !c->destroy_delivered_) {
      c->destroy_delivered_ = true;
      Invoke(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    c->StopAllCoroutines();
  }
  // Detach. The subtree is taken again: callbacks may have added children (which never woke).
  std::unique_ptr<GameObject> owned = DetachFromSiblings(go);
  objects.clear();
  Subtree(go, objects);
  for (GameObject* o : objects) {
    for (auto& c : o->components_) {
      c->destroying_ = true;
      c->StopAllCoroutines();
      // This empties the handles. It comes after the callbacks, so OnDestroy can still reach the
      // object and its neighbours through them.
      c->control()->object = nullptr;
      Unregister(c.get());
    }
    o->control()->object = nullptr;
  }
  // Cleared after the detach, which needs the parent to find the sibling list. The memory then
  // moves to the graveyard, because a method of this very object may still be on the call stack.
  go->parent_ = nullptr;
  if (owned) graveyard.push_back(std::move(owned));
}

void Engine::Impl::DestroyComponentNow(Component* c) {
  if (c->destroying_ || !c->control()->object) return;
  if (!c->has_enabled_flag_) {
    Log::Error("Destroying the Transform of '" + c->name() + "' is not allowed; destroy its GameObject instead");
    return;
  }
  BusyScope scope(*this);
  c->destroying_ = true;
  Refresh(c);
  if (c->awoken_ && !c->destroy_delivered_) {
    c->destroy_delivered_ = true;
    Invoke(c, "OnDestroy", [c] { c->OnDestroy(); });
  }
  c->StopAllCoroutines();
  GameObject* go = c->game_object_;
  // Looked up after the callbacks, since these may have added or removed components and shifted
  // the positions.
  auto it = std::find_if(go->components_.begin(), go->components_.end(),
                         [c](const auto& p) { return p.get() == c; });
  if (it != go->components_.end()) {
    graveyard.push_back(std::move(*it));
    go->components_.erase(it);
  }
  c->control()->object = nullptr;
  Unregister(c);
}

void Engine::Impl::ReleaseIfSafe() {
  if (busy == 0) ReleaseGraveyard();
}

void Engine::Impl::ReleaseGraveyard() {
  // Destructors may destroy more objects; keep going until nothing is left.
  while (!graveyard.empty()) {
    // The batch is moved into a local first, so destructors can add to the graveyard while it is
    // being freed; the outer loop takes those in the next round.
    auto dead = std::move(graveyard);
    graveyard.clear();
    dead.clear();
  }
}

// ---------------------------------------------------------------------------------------
// Passes

void Engine::Impl::StartPass() {
  phase = FramePhase::Start;
  // Components added by a Start are started in the same pass.
  for (size_t i = 0; unstarted > 0 && i < behaviours.size(); ++i) {
    Component* c = behaviours[i];
    if (!c || c->started_ || !c->enable_delivered_) continue;
    c->started_ = true;
    --unstarted;
    UpdateLive(c);
    Invoke(c, "Start", [c] { c->Start(); });
  }
}

namespace {
// The components of a pass are heap objects of their own, visited in the order they were
// added: asking for the one a few places ahead hides most of the memory latency of the walk.
// A virtual callback reads its first lines (the virtual table pointer, the flags and the
// first fields of the class); a class's own function reads the class's own fields, which
// begin where the Component's end.
constexpr size_t kPassPrefetchDistance = 8;
inline void PrefetchComponent(const Component* c, bool direct) {
  const char* p = reinterpret_cast<const char*>(c);
  if (!p) return;
  if (direct) {
    __builtin_prefetch(p + sizeof(Component));
    return;
  }
  // Three addresses 64 bytes apart, which is one cache line on common processors.
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
}
}  // namespace

void Engine::Impl::FramePass(const char* callback, int pass) {
  FramePassScope services_around(*this);
  const std::vector<PassEntry>& members = pass_members[pass];
  // Components added during the pass wait for the next; entries are only appended or nulled
  // until the frame's housekeeping (the vector may move: it is indexed afresh each time).
  const size_t count = members.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kPassPrefetchDistance < count) {
      const PassEntry& ahead = members[i + kPassPrefetchDistance];
      PrefetchComponent(ahead.component, ahead.direct);
    }
    if (!members[i].live) continue;
    // Component and function are copied out before the call, because the callback may add
    // components and make the vector reallocate.
    Component* c = members[i].component;
    Component::FrameFunction function = members[i].function;
    Invoke(c, callback, [=] { function(c); });
  }
}

Engine::Impl::FramePassScope::FramePassScope(Impl& i) : impl(i), count(i.services.size()) {
  // The count is fixed here, so a service added during the pass gets no EndFramePass without its
  // BeginFramePass. The ends run in reverse order, like nested scopes. CallService swallows
  // exceptions, which matters in the destructor: one escaping there would terminate the program.
  for (size_t n = 0; n < count; ++n) impl.CallService(*impl.services[n].second, "BeginFramePass", &EngineService::BeginFramePass);
}

Engine::Impl::FramePassScope::~FramePassScope() {
  for (size_t n = count; n-- > 0;) impl.CallService(*impl.services[n].second, "EndFramePass", &EngineService::EndFramePass);
}

void Engine::Impl::CallService(EngineService& service, const char* hook, void (EngineService::*call)()) {
  try {
    (service.*call)();
  } catch (const std::exception& e) {
    Log::Exception(std::string("Exception in the engine's ") + hook + ": " + e.what());
  } catch (...) {
    Log::Exception(std::string("Exception in the engine's ") + hook + ": unknown exception");
  }
}

template <class F>
void Engine::Impl::ServicePass(const char* hook, F&& call) {
  BusyScope scope(*this);
  // A hook may make another service; that one runs from the next pass on.
  size_t count = services.size();
  for (size_t i = 0; i < count; ++i) {
    try {
      call(*services[i].second);
    } catch (const std::exception& e) {
      Log::Exception(std::string("Exception in the engine's ") + hook + ": " + e.what());
    } catch (...) {
      Log::Exception(std::string("Exception in the engine's ") + hook + ": unknown exception");
    }
  }
}

void Engine::Impl::TaskPass() {
  phase = FramePhase::Tasks;
  {
    BusyScope scope(*this);
    // Operations are polled before the tasks are checked, so a task waiting for one that completes
    // now goes on in this same frame.
    for (size_t i = 0; i < operations.size(); ++i) {
      auto slot = operations[i];
      AsyncOperation* op = slot->operation;
      if (!op || op->isDone()) continue;
      try {
        op->PollOnce();
      } catch (const std::exception& e) {
        Log::Exception(std::string("Exception while polling an asynchronous operation: ") + e.what());
      } catch (...) {
        Log::Exception("Exception while polling an asynchronous operation: unknown exception");
      }
    }
    std::erase_if(operations, [](const auto& s) { return !s->operation || s->operation->isDone(); });
  }
  for (size_t i = 0; i < tasks.size(); ++i) {
    // The shared pointer is copied because resuming may start tasks and move the vector. Tasks are
    // checked in list order: one that awaits a task further down the list notices its end in a
    // later frame.
    std::shared_ptr<detail::TaskState> state = tasks[i];
    if (state->wait != detail::WaitKind::EndOfFrame && WaitOver(*state)) ResumeTask(state);
  }
  RunFrameStage(FrameStage::AfterTasks, *self);
}

void Engine::Impl::EndOfFramePass() {
  phase = FramePhase::EndOfFrame;
  for (size_t i = 0; i < tasks.size(); ++i) {
    std::shared_ptr<detail::TaskState> state = tasks[i];
    if (state->wait == detail::WaitKind::EndOfFrame && WaitOver(*state)) ResumeTask(state);
  }
}

void Engine::Impl::DestroyPass() {
  phase = FramePhase::Destroy;
  // Destroy() calls made by OnDestroy callbacks that are due now take effect in this pass
  // too; the bound only stops objects that keep destroying each other forever.
  for (int round = 0; round < 64; ++round) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pending_destroy) {
      if (!p.object) continue;  // already gone
      (p.due <= self->time_.time + kClockSlack ? due : later).push_back(std::move(p));
    }
    // Stored before anything is destroyed, since OnDestroy callbacks append to pending_destroy;
    // the next round sorts what they added.
    pending_destroy = std::move(later);
    if (due.empty()) break;
    // The handle is asked again for each entry, as destroying an earlier one may have taken this
    // one with it, for example a child queued after its parent.
    for (auto& p : due)
      if (Object* o = p.object.get()) DestroyNow(o);
  }
}

void Engine::Impl::Housekeeping() {
  std::erase_if(tasks, [](const auto& t) { return t->finished(); });
  // Compacts in place and keeps the order: [A, null, B] becomes [A, B], and B's stored index goes
  // from 2 to 1. The indices must be rewritten together with the entries, or Unregister and
  // UpdateLive would miss them. With a busy scope open it is put off, since someone may be walking
  // the lists.
  if (dead_behaviours > 0 && busy == 0) {
    size_t kept = 0;
    for (size_t i = 0; i < behaviours.size(); ++i) {
      if (!behaviours[i]) continue;
      behaviours[kept] = behaviours[i];
      behaviours[kept]->behaviour_index_ = kept;
      ++kept;
    }
    behaviours.resize(kept);
    for (int p = 0; p < kFramePasses; ++p) {
      auto& members = pass_members[p];
      uint32_t at = 0;
      for (const PassEntry& e : members) {
        if (!e.component) continue;
        e.component->pass_index_[p] = at;
        members[at++] = e;
      }
      members.resize(at);
    }
    dead_behaviours = 0;
  }
  ReleaseIfSafe();
}

// ---------------------------------------------------------------------------------------
// Tasks

bool Engine::Impl::WaitOver(detail::TaskState& st) {
  using detail::WaitKind;
  // A task that is executing right now, or that has recorded no wait, must not be resumed from a
  // pass.
  if (st.finished() || st.running || st.wait == WaitKind::None) return false;
  const TimeState& t = self->time_;
  // An end-of-frame wait can end in the frame it names, the other kinds one frame later at the
  // earliest: with wait_frame 10 that is frame 10 against frame 11.
  if (st.wait == WaitKind::EndOfFrame) return t.frame_count >= st.wait_frame;
  if (t.frame_count <= st.wait_frame) return false;  // never earlier than the next frame
  switch (st.wait) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::GameTime:
      return t.time + kClockSlack >= st.wait_until;
    case WaitKind::RealTime:
      return self->realtimeSinceStartup() + kClockSlack >= st.wait_until;
    case WaitKind::Operation:
      if (!st.operation || !st.operation->operation) {
        // Counts as over, with an error stored for the task; otherwise the task would wait forever
        // for something that can no longer finish.
        st.resume_error = std::make_exception_ptr(std::runtime_error("the awaited operation was destroyed"));
        return true;
      }
      return st.operation->operation->isDone();
    case WaitKind::Task:
      if (!st.awaited) return true;
      if (!st.awaited->finished()) return false;
      // A failure is handed on to the waiting task. An awaited task that finished in any other way
      // simply ends the wait.
      if (st.awaited->status == detail::TaskStatus::Failed) st.resume_error = st.awaited->error;
      return true;
    case WaitKind::Until:
    case WaitKind::While: {
      if (!st.predicate) return true;
      bool over = false;
      try {
        BusyScope scope(*this);
        bool value = st.predicate();
        over = st.wait == WaitKind::Until ? value : !value;
      } catch (...) {
        // A predicate that throws ends the wait, and its exception becomes the task's resume error
        // instead of escaping into the pass.
        st.resume_error = std::current_exception();
        over = true;
      }
      return over;
    }
    default:
      return false;
  }
}

void Engine::Impl::ResumeTask(const std::shared_ptr<detail::TaskState>& st) {
  if (st->finished() || !st->leaf) return;
  // The old wait is cleared before resuming, because the body records its next wait while it runs;
  // clearing afterwards would wipe that out.
  st->wait = detail::WaitKind::None;
  st->operation.reset();
  st->operation_keep_alive.reset();
  st->awaited.reset();
  st->predicate = nullptr;
  st->running = true;
  {
    BusyScope scope(*this);
    st->leaf.resume();  // exceptions of the body are kept by its promise
  }
  st->running = false;
  if (st->root.done()) {
    auto root = Task::Handle::from_address(st->root.address());
    // Copied out first, since the promise lives in the coroutine frame that is destroyed below.
    // The handles are cleared before that too, so code run by the frame's destructors cannot
    // resume the task through them.
    std::exception_ptr error = root.promise().error;
    st->root = {};
    st->leaf = {};
    {
      BusyScope scope(*this);
      root.destroy();
    }
    if (error) {
      st->status = detail::TaskStatus::Failed;
      st->error = error;
      // An error that came in through an await was already logged by the task it came from.
      if (error != st->received_error) {
        std::string where;
        if (Component* owner = st->owner)
          where = " of " + owner->TypeName() + " on '" + (owner->gameObject() ? owner->gameObject()->name() : "") + "'";
        Log::Exception("Exception in a task" + where + ": " + detail::ExceptionText(error));
      }
    } else {
      st->status = detail::TaskStatus::Done;
    }
    st->received_error = nullptr;
  } else if (st->stop_requested) {
    // A stop requested while the body was running is carried out here, now that it is suspended:
    // destroying a coroutine that is executing is undefined behaviour.
    detail::StopTask(*st);
  }
}

// ---------------------------------------------------------------------------------------
// Free functions

GameObject* CreateGameObject(std::string name, GameObject* parent) {
  // A live parent decides the engine even if a newer one is current. With a destroyed parent the
  // current engine is used, which logs the error and creates the object at the root.
  Engine* e = parent && parent->control()->object ? parent->engine() : Engine::Current();
  if (!e) throw std::logic_error("CreateGameObject: no engine is running");
  return e->CreateGameObject(std::move(name), parent);
}

namespace {
Engine* EngineOf(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) return go->engine();
  if (auto* c = dynamic_cast<Component*>(object)) return c->engine();
  return nullptr;
}
}  // namespace

void Destroy(Object* object, float delay_seconds) {
  if (!object) return;
  // A component that is not attached to an object has no engine, so the call does nothing;
  // DestroyImmediate below behaves alike.
  if (Engine* e = EngineOf(object)) e->Destroy(object, delay_seconds);
}

void DestroyImmediate(Object* object) {
  if (!object) return;
  if (Engine* e = EngineOf(object)) e->DestroyImmediate(object);
}

}  // namespace engine
