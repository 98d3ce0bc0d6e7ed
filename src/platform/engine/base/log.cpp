/*
 * Delivers log lines to registered listeners on the writing thread. A write takes the shared
 * pointer to the current list under the registry lock, then calls the listeners with no lock held,
 * so they may themselves log or change the list. Adding and removing build a new list and swap it
 * in, which leaves the snapshots of running writes intact. Each entry has its own mutex, removed
 * flag and record of running threads, through which removal waits for calls in flight. LogCapture
 * is a listener that stores lines under its own mutex.
 */
#include "platform/engine/base/log.h"

#include <algorithm>
#include <condition_variable>
#include <memory>

namespace engine {
namespace {

// One listener. Writers count themselves in while they call it, so that removal can wait for
// calls in flight on other threads.
struct Entry {
  int id;
  Log::Listener listener;
  std::mutex mutex;
  std::condition_variable idle;
  bool removed = false;
  // A thread is listed more than once when the listener logs and is entered again.
  std::vector<std::thread::id> running;  // one entry per call in flight
};

struct Registry {
  std::mutex mutex;
  int next_id = 1;
  // Copy-on-write list: writers take a snapshot under the lock and call it without the lock.
  std::shared_ptr<const std::vector<std::shared_ptr<Entry>>> listeners =
      std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: logging may happen during exit
  return *r;
}

// The listeners running on this thread, innermost last; their number bounds the nesting.
thread_local std::vector<const Entry*> t_running;
constexpr size_t kMaxNesting = 4;

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') shown += "\\0";
    else shown += c;
  }
  return shown;
}

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Exception: return "EXCEPTION";
  }
  return "INFO";
}

void Log::Write(LogLevel level, std::string_view text) { Write(level, text, {}); }

void Log::Write(LogLevel level, std::string_view text, std::string_view stack_trace) {
  // The depth is counted per thread, so deep nesting on one thread does not drop lines written by
  // another.
  if (t_running.size() >= kMaxNesting) return;
  std::shared_ptr<const std::vector<std::shared_ptr<Entry>>> snapshot;
  {
    std::lock_guard lock(registry().mutex);
    snapshot = registry().listeners;
  }
  if (snapshot->empty()) return;
  // Built after the empty check, so a write without listeners copies no text.
  LogLine line{level, std::string(text), std::this_thread::get_id(), std::string(stack_trace)};
  for (const std::shared_ptr<Entry>& entry : *snapshot) {
    {
      std::lock_guard lock(entry->mutex);
      // The snapshot may hold an entry removed since it was taken. Testing the flag and recording
      // the thread under one lock means that RemoveListener either sees this call and waits, or
      // prevents it.
      if (entry->removed) continue;
      entry->running.push_back(line.thread);
    }
    t_running.push_back(entry.get());
    try {
      entry->listener(line);
    } catch (...) {
      // A failing listener must not take the caller down.
    }
    t_running.pop_back();
    std::lock_guard lock(entry->mutex);
    // Erases a single occurrence, so outer calls of this listener on the same thread stay
    // recorded.
    entry->running.erase(std::find(entry->running.begin(), entry->running.end(), line.thread));
    entry->idle.notify_all();
  }
}

int Log::AddListener(Listener listener) {
  auto entry = std::make_shared<Entry>();
  entry->listener = std::move(listener);
  std::lock_guard lock(registry().mutex);
  auto next = std::make_shared<std::vector<std::shared_ptr<Entry>>>(*registry().listeners);
  const int id = registry().next_id++;
  entry->id = id;
  next->push_back(std::move(entry));
  registry().listeners = std::move(next);
  return id;
}

void Log::RemoveListener(int id) {
  std::shared_ptr<Entry> gone;
  {
    std::lock_guard lock(registry().mutex);
    auto next = std::make_shared<std::vector<std::shared_ptr<Entry>>>(*registry().listeners);
    auto it = std::find_if(next->begin(), next->end(), [id](const auto& e) { return e->id == id; });
    // An unknown or already removed id changes nothing.
    if (it == next->end()) return;
    gone = *it;
    next->erase(it);
    registry().listeners = std::move(next);
  }
  const std::thread::id self = std::this_thread::get_id();
  // The registry lock is released by now. Waiting with it held would block a running listener that
  // logs, and the wait would never end.
  std::unique_lock lock(gone->mutex);
  gone->removed = true;
  gone->idle.wait(lock, [&] {
    // Calls on this thread lie further up its own stack and cannot finish before this function
    // returns, so they are not waited for.
    return std::all_of(gone->running.begin(), gone->running.end(), [&](const std::thread::id& t) { return t == self; });
  });
}

LogCapture::LogCapture() {
  id_ = Log::AddListener([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}

// The listener uses mutex_ and lines_, so it must be removed before these members are destroyed.
LogCapture::~LogCapture() { Log::RemoveListener(id_); }

// Returns a copy, which the caller can walk while other threads go on logging.
std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(text) != std::string::npos;
  });
}

size_t LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return std::count_if(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.level == level; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
