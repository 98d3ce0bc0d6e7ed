/*
 * Wraps the action in a callback that ignores the timer's float argument.
 */
#include "sdk/main_thread_relay.h"

#include "resources/timer_manager.h"

namespace AppFramework {

void PostToMainThread(std::function<void()> action) {
  TimerManager::Schedule(0.0f, 1, [action = std::move(action)](float) { action(); });
}

}  // namespace AppFramework
