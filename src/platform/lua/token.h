#pragma once
// The state token: a small block shared between a Lua state and every handle into it.
//
// Handles keep the token, never the state: the state may close at any time, after which
// `L` reads null and every handle counts as dead. The token also queues the registry
// references that handles release on threads other than the state's main thread; the main
// thread frees them at its next frame tick or its next call into the state.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct lua_State;

namespace luart {

struct StateToken {
  // Null once the state is closed. Written only by the main thread.
  std::atomic<lua_State*> L{nullptr};
  std::thread::id main_thread = std::this_thread::get_id();

  bool IsOpen() const { return L.load(std::memory_order_acquire) != nullptr; }
  bool OnMainThread() const { return std::this_thread::get_id() == main_thread; }

  // Queues a registry reference for release on the main thread (any thread; nothing is
  // queued once the state is closed).
  void QueueRelease(int ref);
  // Frees the queued references (main thread, state open).
  void DrainReleases();
  bool HasPendingReleases() const { return has_pending_.load(std::memory_order_acquire); }
  // Called by the state while it closes: drops whatever is queued and marks it closed.
  void Close();

  // Calls from C++ into Lua now running on this state (main thread only).
  int depth = 0;
  // Registry reference of the traceback handler of protected calls.
  int traceback_ref = -1;
  // Absolute stack index, in the main thread's top-level frame, of a traceback handler that
  // an open CallBatch keeps there for the calls it groups; 0 when none is kept. Valid only
  // while no call into Lua runs (depth 0) and the handler is the top of the stack.
  int kept_handler = 0;
  // Set when the state was disposed while a call was running: the real close, done when the
  // outermost call returns (RunDeferredClose).
  std::function<void()> close_when_idle;
  void RunDeferredClose() {
    if (depth == 0 && close_when_idle) {
      auto close = std::move(close_when_idle);
      close_when_idle = nullptr;
      close();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<int> pending_;
  std::atomic<bool> has_pending_{false};
};

}  // namespace luart
