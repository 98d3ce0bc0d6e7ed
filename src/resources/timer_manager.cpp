#include "resources/timer_manager.h"

#include <algorithm>
#include <utility>

#include "platform/engine/objects/engine.h"
#include "platform/lua/handles.h"

namespace AppFramework {
namespace {
constexpr size_t kPrefetchDistance = 8;
}

TimerManager::TimerManager() : inbox_(std::make_shared<Inbox>()) {
  inbox_->owner = this;
  inbox_->main_thread = std::this_thread::get_id();
}

TimerManager::~TimerManager() { MarkDead(); }

TimerManager* TimerManager::Instanse() { return instance_.load(std::memory_order_acquire); }

std::shared_ptr<TimerEntry> TimerManager::addSchedule(float second, int32_t looptime, Callback func) {
  // The record is made before the lock is taken, so a failing allocation holds no lock, and
  // a dropped record is destroyed after the lock is released.
  auto entry = std::make_shared<TimerEntry>(second, looptime, std::move(func));
  if (!Insert(inbox_, entry)) return nullptr;
  return entry;
}

std::shared_ptr<TimerEntry> TimerManager::Schedule(float second, int32_t looptime, Callback func) {
  std::shared_ptr<Inbox> inbox;
  {
    std::lock_guard lock(endpoint_mutex_);
    inbox = endpoint_;
  }
  if (!inbox) return nullptr;
  auto entry = std::make_shared<TimerEntry>(second, looptime, std::move(func));
  if (!Insert(inbox, entry)) return nullptr;
  return entry;
}

bool TimerManager::Insert(const std::shared_ptr<Inbox>& inbox, std::shared_ptr<TimerEntry> entry) {
  std::lock_guard lock(inbox->mutex);
  // The alive test and the insert under one lock: destruction marks the inbox dead under the
  // same lock, so nothing is inserted into a manager that is gone.
  if (!inbox->alive) return false;
  if (std::this_thread::get_id() == inbox->main_thread) {
    // The main thread owns the list: append at once, so a callback's new record is visited
    // in the walk that is running. Earlier records of other threads go first, which keeps
    // the list oldest first.
    TimerManager* owner = inbox->owner;
    owner->TakeOverPendingLocked();
    owner->entries_.push_back(std::move(entry));
  } else {
    inbox->pending.push_back(std::move(entry));
  }
  return true;
}

void TimerManager::TakeOverPendingLocked() {
  std::vector<std::shared_ptr<TimerEntry>>& pending = inbox_->pending;
  if (pending.empty()) return;
  entries_.insert(entries_.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
  pending.clear();
}

size_t TimerManager::timerCount() const {
  std::lock_guard lock(inbox_->mutex);
  return entries_.size() + inbox_->pending.size();
}

void TimerManager::Awake() {
  std::lock_guard lock(endpoint_mutex_);
  instance_.store(this, std::memory_order_release);
  endpoint_ = inbox_;
}

void TimerManager::Update() { Walk(engine()->time().unscaled_delta_time); }

void TimerManager::OnDestroy() {
  StopAllCoroutines();
  MarkDead();
}

void TimerManager::MarkDead() {
  {
    std::lock_guard lock(endpoint_mutex_);
    if (instance_.load(std::memory_order_relaxed) == this) {
      instance_.store(nullptr, std::memory_order_release);
      endpoint_.reset();
    }
  }
  std::vector<std::shared_ptr<TimerEntry>> dropped;
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->alive = false;
    inbox_->owner = nullptr;
    dropped.swap(inbox_->pending);
  }
  destroyed_ = true;
  // The callbacks go with the manager, also those of records that someone still holds.
  for (const std::shared_ptr<TimerEntry>& entry : dropped) entry->DropCallback();
  if (walking_) return;  // a walk in progress (destroyed from a callback) clears the list itself
  for (const std::shared_ptr<TimerEntry>& entry : entries_) entry->DropCallback();
  entries_.clear();
}  // the dropped records go here, after the lock

void TimerManager::Walk(float delta) {
  {
    std::lock_guard lock(inbox_->mutex);
    TakeOverPendingLocked();
  }
  if (entries_.empty()) return;

  // The list is compacted in place while it is walked: [0, write) holds the records kept so
  // far, [read, size) those not visited yet. Records appended during the walk land at the
  // end. Whether the walk ends normally or a callback's exception ends it, the unvisited
  // records are closed up behind the kept ones.
  // The firings into Lua share one traceback handler (see luart::CallBatch).
  luart::CallBatch lua_calls;
  const size_t originals = entries_.size();
  size_t end = originals;
  size_t read = 0;
  size_t write = 0;
  walking_ = true;
  struct Finish {
    TimerManager* self;
    const size_t& read;
    const size_t& write;
    ~Finish() {
      std::vector<std::shared_ptr<TimerEntry>>& list = self->entries_;
      self->walking_ = false;
      if (self->destroyed_) {
        for (const std::shared_ptr<TimerEntry>& entry : list)
          if (entry) entry->DropCallback();
        list.clear();
        return;
      }
      if (write != read) {
        std::move(list.begin() + static_cast<std::ptrdiff_t>(read), list.end(),
                  list.begin() + static_cast<std::ptrdiff_t>(write));
        list.resize(list.size() - (read - write));
      }
    }
  } finish{this, read, write};

  while (read < end) {
    // Each record is a heap object of its own: asking for the one a few places ahead hides
    // most of the memory latency that dominates the cost of a scan.
    if (read + kPrefetchDistance < entries_.size()) __builtin_prefetch(entries_[read + kPrefetchDistance].get());
    // Half as far ahead the record is in the cache: fetch what its callback will read.
    if (read + kPrefetchDistance / 2 < entries_.size()) {
      if (const void* data = entries_[read + kPrefetchDistance / 2]->func_data) __builtin_prefetch(data);
    }
    // The record is owned through the list; the reference stays valid when the list grows.
    TimerEntry& entry = *entries_[read];
    const int32_t loops = entry.looptime.load(std::memory_order_relaxed);
    if (loops == 0) {
      // Dropped: its slot is overwritten or cut off by the compaction. Its callback goes now,
      // even when someone still holds the record (a script holding its entry, whose function
      // may in turn hold the entry: releasing the function breaks that cycle).
      entry.DropCallback();
      ++read;
      continue;
    }
    entry.Countdown_time += delta;
    const bool fire = entry.Countdown_time >= entry.second;
    if (write != read) entries_[write] = std::move(entries_[read]);
    ++write;
    ++read;
    if (!fire) continue;

    const float accumulated = entry.Countdown_time;
    const float previous = entry.Last_Countdown_time;
    entry.Countdown_time = accumulated - entry.second;
    entry.Last_Countdown_time = entry.Countdown_time;
    // Decrease a positive count, unless another thread stopped the record meanwhile.
    int32_t n = loops;
    while (n > 0 && !entry.looptime.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
    if (entry.func) entry.func(accumulated - previous);
    if (destroyed_) return;
    // Records scheduled by the callbacks of the records present at the start are visited in
    // this walk; those scheduled by the newcomers' callbacks wait for the next one.
    if (read <= originals) end = entries_.size();
  }
}

}  // namespace AppFramework
