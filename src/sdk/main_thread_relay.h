#pragma once
// The main-thread callback relay: SDK callbacks arrive on the SDKs' own threads, while Lua and
// the scene may only be touched on the main thread. A callback is carried over as a one-shot
// timer with zero delay on TimerManager, whose action runs in the timer service's next update.
//
// PostToMainThread(action): schedules the action (interval 0, one firing) through
//   TimerManager::Schedule, the endpoint that stays safe while the timer component is being
//   destroyed; without a live timer service the action is dropped without a word. Any thread.
// RelayLuaCall(slot or fn, args...): reads the property once (a whole handle, old or new: see
//   LuaFunctionSlot); drops the call when the handle is unset or dead, else posts an action
//   that calls the function with the captured arguments (a protected call; no result is
//   read) unless the handle died meanwhile. The function read at callback time is the one
//   called, whatever the scripts assign afterwards. Nothing is released: the record's copy of
//   the handle goes with the timer record, on the main thread; a record dropped on the
//   calling thread (no timer service) leaves the release to the main thread too (the runtime
//   queues releases made on other threads). A Lua error leaves the action and reaches the
//   timer service's update, which hands it to the engine's log. Any thread.
//
// Arguments are pushed as the binding converts them: texts as strings (std::optional
// nullopt as nil), flags as booleans, integers as numbers, shared objects as their class.
#include <functional>
#include <tuple>
#include <utility>

#include "platform/lua/luart.h"
#include "sdk/lua_function_slot.h"

namespace AppFramework {

void PostToMainThread(std::function<void()> action);

template <class... A>
void RelayLuaCall(luart::LuaFunction fn, A... args) {
  if (!fn.IsAlive()) return;
  PostToMainThread([fn = std::move(fn), captured = std::make_tuple(std::move(args)...)]() {
    if (!fn.IsAlive()) return;
    luart::LuaFunction call = fn;  // the function may drop the property's handle while it runs
    std::apply([&](const auto&... a) { call.Call(a...); }, captured);
  });
}

template <class... A>
void RelayLuaCall(const LuaFunctionSlot& slot, A... args) {
  RelayLuaCall(slot.load(), std::move(args)...);
}

}  // namespace AppFramework
