/*
 * Passes log lines to the registered listeners on the calling thread. Write takes a reference to
 * the current list under the registry's lock and calls the listeners after releasing it;
 * AddListener and RemoveListener swap in a changed copy, so a list being walked never changes.
 * LogCapture is one such listener, keeping lines under its own mutex for its queries.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <memory>

namespace engine {
namespace {

struct Registry {
  std::mutex mutex;
  int next_id = 1;
  // Copy-on-write list: writers take a snapshot under the lock and call it without the lock.
  std::shared_ptr<const std::vector<std::pair<int, Log::Listener>>> listeners =
      std::make_shared<std::vector<std::pair<int, Log::Listener>>>();
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: logging may happen during exit
  return *r;
}

// Guards against a listener re-entering itself through its own log line.
thread_local int t_depth = 0;

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Exception: return "EXCEPTION";
  }
  return "INFO";
}

void Log::Write(LogLevel level, std::string_view text) {
  // Counts nested writes on this thread: when a listener logs on every line, the calls at depths 0
  // to 4 go through and the sixth returns here, which ends the recursion.
  if (t_depth > 4) return;
  std::shared_ptr<const std::vector<std::pair<int, Listener>>> snapshot;
  {
    std::lock_guard lock(registry().mutex);
    snapshot = registry().listeners;
  }
  LogLine line{level, std::string(text), std::this_thread::get_id()};
  ++t_depth;
  for (const auto& [id, listener] : *snapshot) {
    // Catching per listener also lets the loop reach the remaining listeners and the decrement of
    // t_depth after it.
    try {
      listener(line);
    } catch (...) {
      // A failing listener must not take the caller down.
    }
  }
  --t_depth;
}

int Log::AddListener(Listener listener) {
  std::lock_guard lock(registry().mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*registry().listeners);
  // Ids count up from 1 and a removal does not free one, so an old id does not match a later
  // listener.
  int id = registry().next_id++;
  next->emplace_back(id, std::move(listener));
  registry().listeners = std::move(next);
  return id;
}

void Log::RemoveListener(int id) {
  std::lock_guard lock(registry().mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*registry().listeners);
  // An unknown id matches nothing and leaves the list's content as it was.
  std::erase_if(*next, [id](const auto& entry) { return entry.first == id; });
  registry().listeners = std::move(next);
}

LogCapture::LogCapture() {
  id_ = Log::AddListener([this](const LogLine& line) {
    // Several threads may log at once, and Write calls listeners without the registry's lock.
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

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

// An empty text is found in every line, so the answer is then true once anything is captured.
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
