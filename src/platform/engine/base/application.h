#pragma once
// The application's own run state: a game (or a test scene) asks to quit with an exit code,
// and the runner ends its frame loop when it sees the request. Thread-safe.
#include <string>

namespace engine {

class Application {
 public:
  // Reports an error that stops the game from running (a broken package, say): the runner
  // ends the run and exits non-zero with the message. The first report wins.
  static void Fail(std::string message);
  static bool Failed();
  static std::string FailureMessage();

  // Asks the runner to stop after the current frame. The first request's code wins.
  static void Quit(int exit_code = 0);
  static bool QuitRequested();
  static int ExitCode();
  // Clears a request and a failure (tests, or a runner that starts another run in the same process).
  static void Reset();
};

}  // namespace engine
