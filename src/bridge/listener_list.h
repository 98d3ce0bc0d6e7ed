#pragma once
// ListenerList: an ordered list of parameterless listeners (host actions, or Lua functions
// wrapped in one), as the listener events of the Extends components keep them.
//
// A raise works on the list as it was when it began (a listener removed by an earlier
// listener of the same raise is still called in that raise): it takes a reference to the
// current list, which no change touches from then on. Changes are made under a lock, in place
// while no raise (or other snapshot) holds the list, and on a fresh copy while one does; so
// adding costs O(1) amortised, removing one walk of the list, and a copy happens at most once
// per snapshot taken (a raise, which walks the list anyway). Removing looks for the entry
// from the first one on, comparing identities only, and takes it out in one step at either
// end of the list, else by moving its nearer neighbours: never more than the list's length.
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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/lua/luart.h"

namespace Extends {

class ListenerList {
 public:
  struct Entry {
    std::function<void()> action;  // host listeners
    luart::LuaFunction lua;        // Lua listeners
    // The Lua function's identity (its address, which cannot change or be reused while the
    // entry references it), so that a removal compares without reaching into Lua.
    const void* identity = nullptr;
  };
  using Token = std::shared_ptr<const Entry>;
  // A deque: the oldest and the newest listeners come off without shifting the others.
  using List = std::deque<Token>;

  ListenerList() : list_(std::make_shared<List>()) {}
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  Token Add(std::function<void()> action);
  // Takes out the listener `token` names; false when it is not in the list.
  bool Remove(const Token& token);
  Token AddLua(luart::LuaFunction fn);
  // See the header comment; false when no listener wraps the function.
  bool RemoveLua(luart::LuaFunction fn);

  // The list as it stands; while the snapshot is held, changes go to a copy. A snapshot
  // held on one thread while another changes the list must be released under no other lock
  // than this list's (Raise gives its own back under it).
  std::shared_ptr<const List> snapshot() const;
  size_t size() const;
  void Raise();

 private:
  template <class F>
  void Update(F&& change);
  void Release(luart::LuaFunction fn);

  mutable std::mutex mutex_;
  std::shared_ptr<List> list_;  // shared with the snapshots handed out
  int raising_ = 0;
  std::vector<luart::LuaFunction> deferred_;  // releases waiting for the raise to end
};

}  // namespace Extends
