#pragma once
// The binding layer's event syntax for a ListenerList member of a component:
//
//   comp.mOnDestroyListeners = comp.mOnDestroyListeners + fn   -- adds fn
//   comp.mOnDestroyListeners = comp.mOnDestroyListeners - fn   -- removes the first fn
//
// Reading the member gives an event value of that list; `+` and `-` with a function give a
// change of it, and assigning the change to the member applies it. Assigning anything else
// (a function, nil, a change of another list) raises "<name> is an event: assign <name> + fn or
// <name> - fn" and leaves the list unchanged.
//
//   ListenerListMember<&T::member>(builder, "name")
#include <lua.hpp>

#include <string>

#include "bridge/listener_list.h"
#include "platform/lua/luart.h"

namespace Extends::lua_detail {

// Pushes the event value of the list named `name`.
void PushEvent(lua_State* L, const char* name);
// Applies the change at `index` to `list`; raises the error above (as a C++ exception) for
// anything but a change of the list named `name`.
void ApplyChange(lua_State* L, int index, const char* name, ListenerList& list);

template <class T, ListenerList T::*Member>
struct ListMember {
  // [object, key]
  static int Get(lua_State* L) {
    luart::Check<T*>(L, 1);
    PushEvent(L, lua_tostring(L, 2));
    return 1;
  }
  // [object, key, value]
  static int Set(lua_State* L) {
    T* self = luart::Check<T*>(L, 1);
    ApplyChange(L, 3, lua_tostring(L, 2), self->*Member);
    return 0;
  }
};

template <class M>
struct MemberClass;
template <class T>
struct MemberClass<ListenerList T::*> {
  using type = T;
};

}  // namespace Extends::lua_detail

namespace Extends {

template <auto Member, class Builder>
Builder& ListenerListMember(Builder& builder, const char* name) {
  using T = typename lua_detail::MemberClass<decltype(Member)>::type;
  using M = lua_detail::ListMember<T, Member>;
  builder.RawProperty(name, &luart::detail::GuardedRaw<&M::Get>, &luart::detail::GuardedRaw<&M::Set>);
  return builder;
}

}  // namespace Extends
