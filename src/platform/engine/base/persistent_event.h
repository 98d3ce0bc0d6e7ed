#pragma once
// PersistentEvent<A...>: an event that components carry as a field (a button's click, a
// listener's response): a list of callbacks that Invoke calls in the order they were added,
// each with the same arguments.
//
// Invoke calls the callbacks present when it begins: one added during the invocation is not
// called by it, one removed during it is not called any more. An exception thrown by a
// callback stops the invocation and reaches the caller of Invoke.
//
// Main thread only, like every engine object.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... A>
class PersistentEvent {
 public:
  using Callback = std::function<void(A...)>;

  virtual ~PersistentEvent() = default;

  // Appends the callback; returns its id for RemoveListener.
  int AddListener(Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->id = ++last_id_;
    entry->callback = std::move(callback);
    entries_.push_back(std::move(entry));
    return last_id_;
  }
  // Removes the callback with the id; false when there is none.
  bool RemoveListener(int id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id != id) continue;
      (*it)->removed = true;
      entries_.erase(it);
      return true;
    }
    return false;
  }
  void RemoveAllListeners() {
    for (auto& entry : entries_) entry->removed = true;
    entries_.clear();
  }
  int listenerCount() const { return static_cast<int>(entries_.size()); }

  void Invoke(A... args) const {
    // A copy of the list, so callbacks may add and remove listeners (or drop the event).
    std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& entry : snapshot)
      if (!entry->removed && entry->callback) entry->callback(args...);
  }

 private:
  struct Entry {
    int id = 0;
    bool removed = false;
    Callback callback;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int last_id_ = 0;
};

}  // namespace engine
