#pragma once
// TimerManager: interval timers run on the main thread, once a frame, for native code and for
// scripts; CountTimerInfo: the timer record of the per-object timers that scripts see.
//
// Scheduling
//   addSchedule(second, looptime, func) creates a TimerEntry and appends it to the manager's
//   list, which is kept oldest first. `looptime` is the number of firings still to come
//   (negative: for ever; 0: finished, dropped by the next walk without firing). No argument
//   is checked. The returned entry can be stopped (TimerEntry::Stop) from any thread.
//
//   From other threads, use the static TimerManager::Schedule: it finds the live manager and
//   inserts under the manager's lock, the same lock under which destruction marks the
//   manager dead, so a schedule that arrives while or after the manager is destroyed is
//   dropped (it returns nullptr) instead of touching a dead component. Testing Instanse()
//   and then calling addSchedule on it from another thread is not safe: the manager may be
//   destroyed in between.
//
// The walk (the component's Update, main thread, once a frame)
//   Takes over the records other threads scheduled since the last walk (appended in arrival
//   order), then visits the list from the oldest record to the newest:
//     - a record whose looptime is 0 is removed;
//     - otherwise the frame's unscaled delta (real seconds, unaffected by the time scale) is
//       added to Countdown_time; when that reaches `second` the record fires: both counters
//       become the accumulated value minus `second` (the carried remainder), a positive
//       looptime is decreased, and func is called with the accumulated value minus the
//       remainder of the previous firing, i.e. the real time since that firing.
//   One firing per record per frame: a remainder that still reaches the interval fires again
//   in the following frames. A record whose count reaches 0 stays until the next walk.
//   Records scheduled by a callback during the walk are appended and visited in the same walk,
//   after the others; with `second` 0 they fire in that frame. Records scheduled by the
//   callbacks of those newcomers wait for the next frame, so a callback that always schedules
//   another zero-delay timer cannot hold the frame for ever. Records that other threads
//   schedule while a walk runs are visited in that walk or in the next one, never lost or
//   fired twice.
//
// Errors
//   An exception that leaves a callback (a Lua error raised by a script callback arrives as
//   luart::LuaException) leaves the walk at once and goes to the engine, which logs it; the
//   failing record was already advanced and stays registered, and the records not yet
//   visited are visited in the next frame.
//
// Lifecycle
//   Awake makes the manager Instanse(); OnDestroy clears it and drops every record (their
//   callbacks are destroyed; Lua handles inside them are released). Records never fire after
//   that.
//
// Threads: addSchedule on the main thread, Schedule and TimerEntry::Stop on any thread;
// everything else (the walk, the fields of a TimerEntry other than looptime) on the main
// thread only.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/lua/handles.h"

namespace AppFramework {

// One scheduled timer of TimerManager.
class TimerEntry {
 public:
  using Callback = std::function<void(float)>;

  TimerEntry(float second, int32_t looptime, Callback func)
      : second(second), looptime(looptime), func(std::move(func)) {}
  TimerEntry(const TimerEntry&) = delete;
  TimerEntry& operator=(const TimerEntry&) = delete;

  // Interval in seconds.
  float second;
  // Firings still to come; negative: for ever; 0: finished. Atomic so that Stop may come from
  // any thread.
  std::atomic<int32_t> looptime;
  // Seconds accumulated toward the next firing.
  float Countdown_time = 0;
  // The value Countdown_time was left at by the previous firing (the carried remainder).
  float Last_Countdown_time = 0;
  // Called at each firing with the seconds since the previous firing.
  Callback func;
  // Memory the callback reads when it fires, if known (a Lua function's handle): the walk
  // fetches it ahead, as it does the records.
  const void* func_data = nullptr;

  // Releases the callback (main thread).
  void DropCallback() {
    func = nullptr;
    func_data = nullptr;
  }

  // Finishes the timer: the next walk drops it without firing it. Any thread.
  void Stop() { looptime.store(0, std::memory_order_relaxed); }
};

class TimerManager : public engine::Component {
 public:
  using Callback = TimerEntry::Callback;

  TimerManager();
  ~TimerManager() override;

  // The live manager: set when it wakes, cleared when it is destroyed. Safe to read on any
  // thread, but only the main thread may use the manager it returns.
  static TimerManager* Instanse();

  // Creates a record and appends it to the list; returns it, or nullptr once the manager has
  // been destroyed. Main thread (from other threads use Schedule).
  std::shared_ptr<TimerEntry> addSchedule(float second, int32_t looptime, Callback func);

  // The thread-safe endpoint: schedules on Instanse(), or drops the schedule and returns
  // nullptr when there is no live manager (none yet, or destroyed meanwhile). Any thread.
  static std::shared_ptr<TimerEntry> Schedule(float second, int32_t looptime, Callback func);

  // Records in the list, including those other threads scheduled that no walk took over yet.
  size_t timerCount() const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // What other threads reach: shared with Schedule, so that it outlives the component.
  struct Inbox {
    std::mutex mutex;
    bool alive = true;                             // false once destroyed
    TimerManager* owner = nullptr;                 // valid while alive
    std::thread::id main_thread;                   // where the owner's list may be touched
    std::vector<std::shared_ptr<TimerEntry>> pending;  // scheduled by other threads, oldest first
  };

  // Inserts a record made by addSchedule or Schedule; false when the manager is dead.
  static bool Insert(const std::shared_ptr<Inbox>& inbox, std::shared_ptr<TimerEntry> entry);
  // Moves the inbox's pending records to the end of the list (inbox lock held).
  void TakeOverPendingLocked();
  void Walk(float delta);
  void MarkDead();

  // Instanse() and the inbox that Schedule reaches, guarded by endpoint_mutex_.
  static inline std::atomic<TimerManager*> instance_{nullptr};
  static inline std::mutex endpoint_mutex_;
  static inline std::shared_ptr<Inbox> endpoint_;

  std::shared_ptr<Inbox> inbox_;
  std::vector<std::shared_ptr<TimerEntry>> entries_;  // main thread only, oldest first
  bool walking_ = false;
  bool destroyed_ = false;
};

// The timer record of one per-object timer, as scripts see it ("Extends.CountTimerInfo"). The
// owning component advances the counters like TimerManager's walk does, counting unscaled
// (real) frame time when isunscale is set and scaled game time otherwise; it drops the record,
// and disposes of func, on its next walk after looptime has reached 0.
class CountTimerInfo {
 public:
  CountTimerInfo(float second, int32_t looptime, luart::LuaFunction func, bool isunscale)
      : second(second), looptime(looptime), func(std::move(func)), isunscale(isunscale) {}

  float second;
  int32_t looptime;
  float Countdown_time = 0;
  float Last_Countdown_time = 0;
  luart::LuaFunction func;
  bool isunscale;

  // Finishes the timer: sets looptime to 0.
  void remove() { looptime = 0; }
};

}  // namespace AppFramework
