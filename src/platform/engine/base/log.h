#pragma once
// The engine log: four levels, thread-safe, with listeners.
//
// The listeners are the engine's threaded log-message event: each runs on the thread that
// writes the line, while the log's lock is not held, in the order they were added.
//   - Re-entry: a listener may itself log, or call something that logs; those lines reach
//     every listener, itself included, but nesting is capped at a few levels: a line written
//     four listener calls deep is dropped, so a listener that always logs cannot recurse for
//     ever. A listener that must not see its own lines guards itself.
//   - Removal: once RemoveListener returns, the listener is not called again, and no call of
//     it is still running on another thread (RemoveListener waits for those); a listener
//     that removes itself does not wait for its own call.
//   - A listener that throws is ignored; the other listeners still get the line.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

// "INFO", "WARNING", "ERROR", "EXCEPTION".
const char* LogLevelName(LogLevel level);

// The text as a printed line shows it: each NUL byte as the two characters \0. A line keeps
// its NUL bytes (a script's message is carried whole); where it is printed, or becomes a C
// string (an exception's what()), a raw NUL would end it or vanish on a terminal.
std::string ShownText(std::string_view text);

struct LogLine {
  LogLevel level;
  std::string text;  // the condition
  std::thread::id thread;
  std::string stack_trace;  // empty when the writer gave none
};

class Log {
 public:
  using Listener = std::function<void(const LogLine&)>;

  static void Write(LogLevel level, std::string_view text);
  // A line with the stack trace of where it happened (exceptions, script errors).
  static void Write(LogLevel level, std::string_view text, std::string_view stack_trace);
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Exception(std::string_view text) { Write(LogLevel::Exception, text); }

  // Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

// Collects every line logged while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Lines at the given level, texts only.
  std::vector<std::string> Texts(LogLevel level) const;
  // True when some line (at the level, if given) contains the text.
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  size_t Count(LogLevel level) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int id_;
};

}  // namespace engine
