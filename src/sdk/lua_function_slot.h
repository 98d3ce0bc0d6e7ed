#pragma once
// LuaFunctionSlot: a Lua function property ("..._Lua") that SDK threads read while scripts
// assign it on the main thread. Loads and stores are whole (under a small lock of the slot's
// own), so a callback thread gets either the old or the new handle, never a torn one, and the
// copy it gets keeps the function referenced for as long as it holds it. Assigning replaces
// the handle without disposing the old one: a relay record may still hold it; it is released
// when its last holder lets go (on the main thread, by the binding runtime).
//
// SlotGet / SlotSet are the property accessors for the binding (Property<&SlotGet<&C::X>,
// &SlotSet<&C::X>>("X")).
#include <mutex>
#include <utility>

#include "platform/lua/luart.h"

namespace AppFramework {

class LuaFunctionSlot {
 public:
  LuaFunctionSlot() = default;
  LuaFunctionSlot(const LuaFunctionSlot&) = delete;
  LuaFunctionSlot& operator=(const LuaFunctionSlot&) = delete;

  luart::LuaFunction load() const {
    std::lock_guard lock(mutex_);
    return fn_;
  }
  void store(luart::LuaFunction fn) {
    std::lock_guard lock(mutex_);
    std::swap(fn_, fn);
  }  // the previous handle goes here, after the lock
  LuaFunctionSlot& operator=(luart::LuaFunction fn) {
    store(std::move(fn));
    return *this;
  }

 private:
  mutable std::mutex mutex_;
  luart::LuaFunction fn_;
};

namespace detail {
template <class>
struct SlotOwner;
template <class C>
struct SlotOwner<LuaFunctionSlot C::*> {
  using type = C;
};
}  // namespace detail

template <auto M>
luart::LuaFunction SlotGet(const typename detail::SlotOwner<decltype(M)>::type& owner) {
  return (owner.*M).load();
}
template <auto M>
void SlotSet(typename detail::SlotOwner<decltype(M)>::type* owner, luart::LuaFunction fn) {
  (owner->*M).store(std::move(fn));
}

}  // namespace AppFramework
