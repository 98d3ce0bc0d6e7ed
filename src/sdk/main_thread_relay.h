#pragma once
// The main-thread callback relay: SDK callbacks arrive on the SDKs' own threads, while Lua and
// the scene may only be touched on the main thread. A callback is carried over as a one-shot
// timer with zero delay on TimerManager, whose action runs in the timer service's next update.
//
// postToMainThread(action): schedules the action (interval 0, one firing) when a live timer
//   service exists; otherwise the action is dropped without a word. Any thread.
// relayLuaCall(fn, args...): reads nothing more of the listener than the handle it is given;
//   drops the call when the handle is unset or dead, else posts an action that calls the
//   function with the captured arguments (a protected call; no result is read) unless the
//   handle died meanwhile. The handle stays the listener's: nothing is released. Any thread.
#include <functional>
#include <tuple>
#include <utility>

#include "platform/lua/luart.h"

namespace AppFramework {

void postToMainThread(std::function<void()> action);

template <class... A>
void relayLuaCall(const luart::LuaFunction& fn, A... args) {
  if (!fn.IsAlive()) return;
  postToMainThread([fn, captured = std::make_tuple(std::move(args)...)]() mutable {
    if (!fn.IsAlive()) return;
    luart::LuaFunction call = fn;
    std::apply([&](auto&... a) { call.Call(a...); }, captured);
  });
}

}  // namespace AppFramework
