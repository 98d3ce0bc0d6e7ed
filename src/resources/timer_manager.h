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
//   visited are visited in the next frame. That next walk begins with the record after the
//   failing one and comes round to the failing one last (the records before it between the
//   two); the list itself keeps its order, so the walk after that is in creation order again.
//   So a callback that fails at every firing cannot keep the other records from running.
//
// Lifecycle
//   Awake makes the manager Instanse(); OnDestroy clears it and drops every record (their
//   callbacks are destroyed; Lua handles inside them are released). Records never fire after
//   that.
//
// Records
//   The records lie in chunks of a flat store that never move (56 bytes each, handed out in
//   order, reused once dropped); the list is an array of record pointers, so a walk reads the
//   list in order and the records mostly in order too, and a script callback's firing reads nothing
//   but its record (which holds a registry reference of its own to the function) and the Lua
//   state's token. A TimerEntry keeps its record from reuse for as long as it exists.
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

class TimerManager;

namespace detail {

// One timer record. Records live in chunks that never move (TimerManager::Store), so the walk,
// the entries and other threads address them by pointer.
struct TimerRecord {
  float second = 0;
  float countdown = 0;  // Countdown_time
  float last = 0;       // Last_Countdown_time
  // Firings still to come; atomic so that TimerEntry::Stop may come from any thread.
  std::atomic<int32_t> looptime{0};
  // The callback: a script function through a reference of the record's own (the walk's
  // call reads nothing but the record and the state's token), or a native function.
  luart::OwnedFunction lua;
  std::unique_ptr<std::function<void(float)>> native;
  // A TimerEntry refers to the record: it is not reused until that entry is gone.
  std::atomic<bool> held{false};

  bool has_callback() const { return !lua.empty() || native; }
  void DropCallback() {
    lua.Release();
    native.reset();
  }
};

}  // namespace detail

// What addSchedule returns: the caller's view of one record. It keeps the record (and the
// memory it lives in) for as long as it exists, also after the record finished or the manager
// is gone; the values read are then the record's last ones.
class TimerEntry {
 public:
  using Callback = std::function<void(float)>;

  TimerEntry(const TimerEntry&) = delete;
  TimerEntry& operator=(const TimerEntry&) = delete;
  ~TimerEntry() {
    if (record_) record_->held.store(false, std::memory_order_release);
  }

  // Interval in seconds.
  float second() const { return record_->second; }
  // Firings still to come; negative: for ever; 0: finished. Any thread.
  int32_t looptime() const { return record_->looptime.load(std::memory_order_relaxed); }
  // Seconds accumulated toward the next firing.
  float Countdown_time() const { return record_->countdown; }
  // The value Countdown_time was left at by the previous firing (the carried remainder).
  float Last_Countdown_time() const { return record_->last; }
  // False once the record was dropped (its callback released with it), or for none given.
  bool has_callback() const { return record_->has_callback(); }

  // Finishes the timer: the next walk drops it without firing it. Any thread.
  void Stop() { record_->looptime.store(0, std::memory_order_relaxed); }

 private:
  friend class TimerManager;
  struct Made {};

 public:
  // Made by TimerManager only.
  explicit TimerEntry(Made) {}

 private:
  std::shared_ptr<void> store_;  // the manager's store, which owns the record's memory
  detail::TimerRecord* record_ = nullptr;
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
  // The same with a script function, called with the runtime's cheapest call; the record
  // holds a reference of its own to it (released when the record is dropped). A function
  // whose state has closed is skipped silently. Main thread.
  std::shared_ptr<TimerEntry> addSchedule(float second, int32_t looptime, const luart::LuaFunction& func);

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
  using Record = detail::TimerRecord;
  // The records and what other threads reach: shared with Schedule and the entries, so that
  // it outlives the component. Everything in it but the records' own fields is guarded by
  // `mutex`.
  struct Store {
    std::mutex mutex;
    bool alive = true;             // false once destroyed
    TimerManager* owner = nullptr;  // valid while alive
    std::thread::id main_thread;    // where the owner's list may be touched
    std::vector<Record*> pending;   // scheduled by other threads, oldest first
    std::vector<std::unique_ptr<Record[]>> chunks;
    std::vector<Record*> free;      // records to reuse
    // Takes a free record, or one of a new chunk, with its counters at 0.
    Record* Take();
  };

  // Makes a record with the callback and inserts it; nullptr (the callback is destroyed by
  // the caller, after the lock) when the manager is dead.
  static std::shared_ptr<TimerEntry> Insert(const std::shared_ptr<Store>& store, float second, int32_t looptime,
                                            luart::OwnedFunction& lua,
                                            std::unique_ptr<std::function<void(float)>>& native);
  // Moves the store's pending records to the end of the list (store lock held).
  void TakeOverPendingLocked();
  // Gives the dropped records nobody holds back to the store (store lock held).
  void RecycleLocked();
  void Walk(float delta);
  // The boundaries of a resumed walk in the rotated list (npos when the walk is not resumed),
  // and the count of kept records when the scan reached each (npos: not reached).
  struct Bounds {
    size_t at[2] = {static_cast<size_t>(-1), static_cast<size_t>(-1)};
    size_t kept[2] = {static_cast<size_t>(-1), static_cast<size_t>(-1)};
  };
  void MarkDead();

  // Instanse() and the store that Schedule reaches, guarded by endpoint_mutex_.
  static inline std::atomic<TimerManager*> instance_{nullptr};
  static inline std::mutex endpoint_mutex_;
  static inline std::shared_ptr<Store> endpoint_;

  std::shared_ptr<Store> store_;
  std::vector<Record*> entries_;  // the list, main thread only, oldest first
  std::vector<Record*> dropped_;  // dropped from the list, not yet given back (main thread)
  size_t walk_read_ = 0, walk_write_ = 0;  // how far the walk under way has come
  bool walking_ = false;
  // After a walk that a callback's exception ended, the record that fired it: the one the
  // next walk comes round to last.
  Record* resume_after_ = nullptr;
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
