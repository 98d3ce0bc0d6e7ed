#include "resources/timer_manager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {
constexpr size_t kPrefetchDistance = 8;
constexpr size_t kChunkRecords = 256;
constexpr size_t kNotSet = static_cast<size_t>(-1);
}  // namespace

TimerManager::TimerManager() : store_(std::make_shared<Store>()) {
  store_->owner = this;
  store_->main_thread = std::this_thread::get_id();
}

TimerManager::~TimerManager() { MarkDead(); }

TimerManager* TimerManager::Instanse() { return instance_.load(std::memory_order_acquire); }

TimerManager::Record* TimerManager::Store::Take() {
  if (free.empty()) {
    // Room in the list of free records first, so that nothing is lost when it fails.
    free.reserve(free.size() + kChunkRecords);
    chunks.reserve(chunks.size() + 1);
    chunks.push_back(std::make_unique<Record[]>(kChunkRecords));
    Record* chunk = chunks.back().get();
    // Handed out from the chunk's start, so that records made one after another lie in order.
    for (size_t i = kChunkRecords; i-- > 0;) free.push_back(&chunk[i]);
  }
  Record* r = free.back();
  free.pop_back();
  r->countdown = 0;
  r->last = 0;
  return r;
}

std::shared_ptr<TimerEntry> TimerManager::addSchedule(float second, int32_t looptime, Callback func) {
  // The callback is made before the lock is taken, so a failing allocation holds no lock, and
  // a refused one is destroyed after the lock is released.
  luart::OwnedFunction none;
  auto native = func ? std::make_unique<Callback>(std::move(func)) : nullptr;
  return Insert(store_, second, looptime, none, native);
}

std::shared_ptr<TimerEntry> TimerManager::addSchedule(float second, int32_t looptime,
                                                      const luart::LuaFunction& func) {
  luart::OwnedFunction lua(func);
  std::unique_ptr<Callback> none;
  return Insert(store_, second, looptime, lua, none);
}

std::shared_ptr<TimerEntry> TimerManager::Schedule(float second, int32_t looptime, Callback func) {
  std::shared_ptr<Store> store;
  {
    std::lock_guard lock(endpoint_mutex_);
    store = endpoint_;
  }
  if (!store) return nullptr;
  luart::OwnedFunction none;
  auto native = func ? std::make_unique<Callback>(std::move(func)) : nullptr;
  return Insert(store, second, looptime, none, native);
}

std::shared_ptr<TimerEntry> TimerManager::Insert(const std::shared_ptr<Store>& store, float second, int32_t looptime,
                                                 luart::OwnedFunction& lua, std::unique_ptr<Callback>& native) {
  auto entry = std::make_shared<TimerEntry>(TimerEntry::Made{});
  std::lock_guard lock(store->mutex);
  // The alive test and the insert under one lock: destruction marks the store dead under the
  // same lock, so nothing is inserted into a manager that is gone.
  if (!store->alive) return nullptr;
  TimerManager* owner = store->owner;
  const bool main = std::this_thread::get_id() == store->main_thread;
  // Room in the list first: nothing below may fail once the record is taken.
  if (main) owner->entries_.reserve(owner->entries_.size() + store->pending.size() + 1);
  else store->pending.reserve(store->pending.size() + 1);
  Record* r = store->Take();
  r->second = second;
  r->looptime.store(looptime, std::memory_order_relaxed);
  r->lua = std::move(lua);
  r->native = std::move(native);
  r->held.store(true, std::memory_order_relaxed);
  entry->store_ = store;
  entry->record_ = r;
  if (main) {
    // The main thread owns the list: append at once, so a callback's new record is visited
    // in the walk that is running. Earlier records of other threads go first, which keeps
    // the list oldest first.
    owner->TakeOverPendingLocked();
    owner->entries_.push_back(r);
  } else {
    store->pending.push_back(r);
  }
  return entry;
}

void TimerManager::TakeOverPendingLocked() {
  std::vector<Record*>& pending = store_->pending;
  if (pending.empty()) return;
  entries_.insert(entries_.end(), pending.begin(), pending.end());
  pending.clear();
}

void TimerManager::RecycleLocked() {
  size_t kept = 0;
  for (Record* r : dropped_) {
    if (r->held.load(std::memory_order_acquire)) dropped_[kept++] = r;
    else store_->free.push_back(r);
  }
  dropped_.resize(kept);
}

size_t TimerManager::timerCount() const {
  std::lock_guard lock(store_->mutex);
  return entries_.size() + store_->pending.size();
}

void TimerManager::Awake() {
  std::lock_guard lock(endpoint_mutex_);
  instance_.store(this, std::memory_order_release);
  endpoint_ = store_;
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
  std::vector<Record*> dropped;
  {
    std::lock_guard lock(store_->mutex);
    store_->alive = false;
    store_->owner = nullptr;
    dropped.swap(store_->pending);
  }
  destroyed_ = true;
  // The callbacks go with the manager, also those of records that someone still holds; the
  // records keep their last values for those. Destroyed outside the lock.
  for (Record* r : dropped) r->DropCallback();
  if (walking_) return;  // a walk in progress (destroyed from a callback) clears the list itself
  for (Record* r : entries_) r->DropCallback();
  entries_.clear();
}

void TimerManager::Walk(float delta) {
  {
    std::lock_guard lock(store_->mutex);
    TakeOverPendingLocked();
    if (!dropped_.empty()) RecycleLocked();
  }
  // After a walk that a callback's exception ended, this one begins with the record after the
  // failing one and comes round to the failing one last: the list is rotated for the walk and
  // rotated back behind it, so the order stays creation order.
  Record* const resume_after = std::exchange(resume_after_, nullptr);
  if (entries_.empty()) return;

  // The list is compacted in place while it is walked: [0, write) holds the records kept so
  // far, [read, size) those not visited yet. Records appended during the walk land at the
  // end. Whether the walk ends normally or a callback's exception ends it, the unvisited
  // records are closed up behind the kept ones.
  // The firings into Lua share one traceback handler (see luart::CallBatch).
  luart::CallBatch lua_calls;
  const size_t originals = entries_.size();
  size_t end = originals;
  // A resumed walk: the records after the failing one (`first` of them) are moved to the
  // front; the scan stops at two boundaries, the end of those and the end of the originals,
  // and notes how far the kept records had come there (kNotSet: not reached).
  Bounds bounds;
  size_t stop = kNotSet;
  if (resume_after) {
    auto it = std::find(entries_.begin(), entries_.end(), resume_after);
    const auto first = static_cast<size_t>(entries_.end() - (it == entries_.end() ? it : it + 1));
    if (first > 0 && first < originals) {
      std::rotate(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(first), entries_.end());
      bounds.at[0] = first;
      bounds.at[1] = originals;
      stop = first;
    }
  }
  // Where the walk is: kept in registers while it scans, stored in walk_read_ / walk_write_
  // before each callback, the only place that can end the walk early.
  size_t read = 0;
  size_t write = 0;
  walk_read_ = walk_write_ = 0;
  walking_ = true;
  struct Finish {
    TimerManager* self;
    Bounds& bounds;
    int exceptions = std::uncaught_exceptions();
    ~Finish() {
      std::vector<Record*>& list = self->entries_;
      const size_t read = self->walk_read_, write = self->walk_write_;
      self->walking_ = false;
      if (self->destroyed_) {
        for (Record* r : list) r->DropCallback();
        list.clear();
        return;
      }
      // A callback's exception ends the walk: the firing record is the last one kept.
      if (std::uncaught_exceptions() > exceptions && write > 0) self->resume_after_ = list[write - 1];
      if (write != read) {
        std::move(list.begin() + static_cast<std::ptrdiff_t>(read), list.end(),
                  list.begin() + static_cast<std::ptrdiff_t>(write));
        list.resize(list.size() - (read - write));
      }
      if (bounds.at[1] == kNotSet) return;
      // A resumed walk: where the boundaries are in the compacted list (one not reached moved
      // down with the unvisited records), then the records that were before the failing one
      // go back in front of it.
      size_t pos[2];
      for (int b = 0; b < 2; ++b) pos[b] = bounds.kept[b] != kNotSet ? bounds.kept[b] : bounds.at[b] - (read - write);
      std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(pos[0]),
                  list.begin() + static_cast<std::ptrdiff_t>(pos[1]));
    }
  } finish{this, bounds};

  Record** list = entries_.data();
  size_t size = entries_.size();
  for (;;) {
    // Scan up to the next record that fires.
    Record* fired = nullptr;
    const size_t limit = end < stop ? end : stop;
    while (read < limit) {
      // Asking for the record a few places ahead hides most of the memory latency of a scan.
      if (read + kPrefetchDistance < size) __builtin_prefetch(list[read + kPrefetchDistance]);
      Record* r = list[read];
      if (r->looptime.load(std::memory_order_relaxed) == 0) {
        // Dropped: its slot in the list is overwritten or cut off by the compaction. Its
        // callback goes now, even when someone still holds the record (a script holding its
        // entry, whose function may in turn hold the entry: releasing the function breaks
        // that cycle); the record is reused once nobody holds it.
        r->DropCallback();
        dropped_.push_back(r);
        ++read;
        continue;
      }
      r->countdown += delta;
      list[write++] = r;
      ++read;
      if (r->countdown >= r->second) {
        fired = r;
        break;
      }
    }
    if (!fired) {
      if (read != stop) break;
      // A boundary of a resumed walk: note it, then scan on to the next one.
      const int b = stop == bounds.at[0] ? 0 : 1;
      bounds.kept[b] = write;
      stop = b == 0 ? bounds.at[1] : kNotSet;
      continue;
    }

    Record& r = *fired;
    const float accumulated = r.countdown;
    const float previous = r.last;
    r.countdown = accumulated - r.second;
    r.last = r.countdown;
    // Decrease a positive count, unless another thread stopped the record meanwhile.
    int32_t n = r.looptime.load(std::memory_order_relaxed);
    while (n > 0 && !r.looptime.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
    walk_read_ = read;
    walk_write_ = write;
    // The record stays where it is when the list grows (a callback schedules) or is compacted.
    // The Lua firings are a run of the batch's calls; a native callback may do anything.
    if (!lua_calls.InvokeHeldIfAlive(r.lua, accumulated - previous) && r.native) {
      (*r.native)(accumulated - previous);
      lua_calls.Interrupt();
    }
    if (destroyed_) return;
    list = entries_.data();
    size = entries_.size();
    // Records scheduled by the callbacks of the records present at the start are visited in
    // this walk; those scheduled by the newcomers' callbacks wait for the next one.
    if (read <= originals) end = size;
  }
  walk_read_ = read;
  walk_write_ = write;
}

}  // namespace AppFramework
