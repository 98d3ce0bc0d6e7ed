#pragma once
// The engine log: four levels, thread-safe, with listeners.
//
// Listeners run on the thread that writes the line, while the log's lock is not held, so a
// listener may itself log (its line reaches the other listeners, not itself again).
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

struct LogLine {
  LogLevel level;
  std::string text;
  std::thread::id thread;
};

class Log {
 public:
  using Listener = std::function<void(const LogLine&)>;

  static void Write(LogLevel level, std::string_view text);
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
