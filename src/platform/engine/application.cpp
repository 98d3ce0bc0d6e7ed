/*
 * Keeps the quit request and its exit code in two process-wide atomics; the compare-exchange lets
 * only the first Quit store its code until Reset.
 */
#include "platform/engine/application.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> g_quit{false};
std::atomic<int> g_exit_code{0};
}  // namespace

void Application::Quit(int exit_code) {
  bool expected = false;
  if (g_quit.compare_exchange_strong(expected, true)) g_exit_code = exit_code;
}
bool Application::QuitRequested() { return g_quit.load(); }
int Application::ExitCode() { return g_exit_code.load(); }
void Application::Reset() {
  g_quit = false;
  g_exit_code = 0;
}

}  // namespace engine
