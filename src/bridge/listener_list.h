#pragma once
// ListenerList: an ordered list of parameterless listeners (host actions, or Lua functions
// wrapped in one), as the listener events of the Extends components keep them.
//
// The list is an immutable value behind an atomic reference: adding and removing build a new
// list and swap it in with a compare-and-swap (retried until it succeeds), and a raise reads the
// reference once, so it works on the list as it was when it began: a listener removed by an
// earlier listener of the same raise is still called in that raise.
//
// Lua listeners: AddLua appends a listener that calls the function (skipped silently once the
// handle is dead). RemoveLua takes out the first listener that wraps the same function (same
// reference) and releases that listener's handle and the handle passed for removal; releasing
// one handle twice is harmless. When a raise is under way, these releases wait until it ends,
// so the listener it removed still runs in it.
//
// Raise calls the listeners in order; an exception (a Lua error arrives as
// luart::LuaException) stops the raise and leaves it. Main thread, except that Add and Remove
// may race with each other safely.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/lua/luart.h"

namespace Extends {

class ListenerList {
 public:
  struct Entry {
    std::function<void()> action;  // host listeners
    luart::LuaFunction lua;        // Lua listeners
  };
  using Token = std::shared_ptr<const Entry>;
  using List = std::vector<Token>;

  ListenerList() : list_(std::make_shared<const List>()) {}
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  Token Add(std::function<void()> action);
  // Takes out the listener `token` names; false when it is not in the list.
  bool Remove(const Token& token);
  Token AddLua(luart::LuaFunction fn);
  // See the header comment; false when no listener wraps the function.
  bool RemoveLua(luart::LuaFunction fn);

  std::shared_ptr<const List> snapshot() const { return list_.load(); }
  size_t size() const { return snapshot()->size(); }
  void Raise();

 private:
  template <class F>
  void Update(F&& change);
  void Release(luart::LuaFunction fn);

  std::atomic<std::shared_ptr<const List>> list_;
  int raising_ = 0;
  std::vector<luart::LuaFunction> deferred_;  // releases waiting for the raise to end
};

}  // namespace Extends
