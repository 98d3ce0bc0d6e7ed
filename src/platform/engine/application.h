#pragma once
// The application's own run state: a game (or a test scene) asks to quit with an exit code,
// and the runner ends its frame loop when it sees the request. Thread-safe.
namespace engine {

class Application {
 public:
  // Asks the runner to stop after the current frame. The first request's code wins.
  static void Quit(int exit_code = 0);
  static bool QuitRequested();
  static int ExitCode();
  // Clears a request (tests, or a runner that starts another run in the same process).
  static void Reset();
};

}  // namespace engine
