/*
 * Holds the process-wide stop state in two independent parts: a quit request with its exit code,
 * and a failure with its message. In both, the first report stands until Reset.
 */
#include "platform/engine/base/application.h"

#include <atomic>
#include <mutex>

namespace engine {
namespace {
std::atomic<bool> g_quit{false};
std::atomic<int> g_exit_code{0};
// Guards the flag and the message together, so they change as one.
std::mutex g_failure_mutex;
bool g_failed = false;
std::string g_failure;
}  // namespace

void Application::Fail(std::string message) {
  std::lock_guard lock(g_failure_mutex);
  if (g_failed) return;
  g_failed = true;
  g_failure = std::move(message);
}

bool Application::Failed() {
  std::lock_guard lock(g_failure_mutex);
  return g_failed;
}

std::string Application::FailureMessage() {
  std::lock_guard lock(g_failure_mutex);
  return g_failure;
}

void Application::Quit(int exit_code) {
  bool expected = false;
  // Only the call that flips the flag stores its code: Quit(3) followed by Quit(0) leaves 3.
  if (g_quit.compare_exchange_strong(expected, true)) g_exit_code = exit_code;
}
bool Application::QuitRequested() { return g_quit.load(); }
int Application::ExitCode() { return g_exit_code.load(); }
void Application::Reset() {
  g_quit = false;
  g_exit_code = 0;
  std::lock_guard lock(g_failure_mutex);
  g_failed = false;
  g_failure.clear();
}

}  // namespace engine
