#pragma once
// Binding C++ functions to Lua: the error boundary, automatic argument and result conversion
// (stack.h) and overload dispatch.
//
// Error boundary: error_boundary.h; every function made here runs inside it.
//
// Nesting (nesting.h, counted by the error boundary). Every host function Lua calls may call
// back into Lua (LuaManager.CallFunction, DoFile, a __tostring that Debug.Log runs), and each
// such round trip takes native stack that the VM does not see. The runtime counts the host
// functions under way on the thread (detail::NestedCall); past kMaxNestedHostCalls a further one raises the Lua error
// "C stack overflow" instead of running, like the VM's own limit. The depth, 200 (Lua 5.1's
// own limit of nested C calls), is safe on a 1 MiB thread stack: a round trip through
// LuaManager.DoFile takes about 0.7 KiB of stack (1.8 KiB in the Debug build with
// AddressSanitizer), so 200 levels use at most a third of such a stack.
//
// Overloads. A Lua name may carry several C++ signatures. They are tried in declared order;
// the first whose parameter count admits the argument count (trailing std::optional /
// LuaValue parameters may be left out) and whose parameters all accept the Lua values
// (Stack<T>::Is; a number parameter takes numbers only) is called. A name with a single
// signature also lets number parameters take numeric strings, as Lua's own functions do.
// luart::Nil matches only an explicit nil; a form returning luart::NoMatch refuses what it
// matched. When none matches (or the matching form refuses), the call raises exactly
// "invalid arguments to method: " + qualified class name + "." + method name.
//
// Methods. A member function's object is the first Lua argument (`obj:Method(a)`); a free
// function registered as a method takes the object as its first parameter (extension
// methods). Either way the object must be a present instance of the class (or derived):
// nil, a destroyed engine object or another type does not match.
#include <lua.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/lua/error_boundary.h"
#include "platform/lua/exception.h"
#include "platform/lua/stack.h"

namespace luart {

// Raises "invalid arguments to method: <qualified name>" from inside a function registered
// through the runtime (raw methods included: their upvalue 1 is the qualified name).
[[noreturn]] void ThrowInvalidArguments(lua_State* L);

namespace detail {

inline constexpr int kNoMatch = -2;

using luart::Guarded;
using luart::GuardedRaw;

// ---- function traits ----
template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = void;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class M>
struct MemberTraits;
template <class V, class C>
struct MemberTraits<V C::*> {
  using Value = V;
  using Class = C;
};

// The object type behind a self parameter (T*, T&, Handle<T>, shared_ptr<T>).
template <class P>
struct SelfType {
  using D = std::remove_cvref_t<P>;
  using type = std::remove_cv_t<std::remove_pointer_t<D>>;
};
template <class T>
struct SelfType<engine::Handle<T>> {
  using type = T;
};
template <class T>
struct SelfType<std::shared_ptr<T>> {
  using type = std::remove_cv_t<T>;
};
template <class T>
struct SelfType<const std::shared_ptr<T>&> {
  using type = std::remove_cv_t<T>;
};
template <class T>
struct SelfType<const engine::Handle<T>&> {
  using type = T;
};

template <class P>
struct SelfArg {
  using T = typename SelfType<P>::type;
  using D = std::remove_cvref_t<P>;
  static bool Is(lua_State* L, int i) { return IsObject<T>(L, i, false); }
  // The object as the parameter type, from its (checked) box.
  static decltype(auto) FromBox(Box* box) {
    if constexpr (std::is_pointer_v<D>) {
      return BoxCast<T>(box);
    } else if constexpr (std::is_lvalue_reference_v<P> && std::is_same_v<D, T>) {
      return static_cast<P>(*BoxCast<T>(box));
    } else if constexpr (requires { typename D::element_type; } && !kIsEngineObject<T>) {
      return std::shared_ptr<T>(box->shared, BoxCast<T>(box));  // shared_ptr<T>
    } else {
      return D(BoxCast<T>(box));  // engine::Handle<T>
    }
  }
  static decltype(auto) Get(lua_State* L, int i) { return FromBox(ToBox(L, i)); }
};

template <class P>
struct Arg {
  using D = std::remove_cvref_t<P>;
  static bool Is(lua_State* L, int i) { return Stack<D>::Is(L, i); }
  static decltype(auto) Get(lua_State* L, int i) { return Stack<D>::Get(L, i); }
};

template <class R>
int PushResult(lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<D, NoMatch>) {
    return kNoMatch;
  } else if constexpr (requires { Stack<D>::kResults; }) {
    Stack<D>::Push(L, r);
    return Stack<D>::kResults;
  } else if constexpr (std::is_lvalue_reference_v<R> && kIsEngineObject<D>) {
    PushValue(L, &r);
    return 1;
  } else {
    PushValue(L, static_cast<const D&>(r));
    return 1;
  }
}

template <class D>
inline constexpr bool kNumberParam = requires { Stack<D>::kNumber; };

// What matching learnt about one Lua argument, reused by the call: a number, or the box of
// the object argument.
union ArgSlot {
  double number;
  Box* box;
};

// One C++ signature callable from Lua. kMethod: a free function's first parameter is the
// object (member functions always take the object first).
//
// Number parameters are read once, while matching, into `stash` (one slot per Lua
// parameter), and taken from there by the call. With `loose` (a method with one signature,
// where no overload is at stake) they accept what Lua converts to a number, like Lua's own
// functions; otherwise numbers only.
template <auto F, bool kMethod>
struct Callable {
  static constexpr auto kFunction = F;
  using Tr = FnTraits<decltype(F)>;
  using Args = typename Tr::Args;
  static constexpr int kCppArity = static_cast<int>(std::tuple_size_v<Args>);
  static constexpr int kArity = kCppArity + (Tr::kMember ? 1 : 0);

  // Lua parameter P is the object.
  template <size_t P>
  static constexpr bool kIsSelf = P == 0 && (Tr::kMember || kMethod);
  // The C++ type of Lua parameter P (the class pointer for a member function's object).
  template <size_t P>
  static auto ParamTypeTag() {
    if constexpr (Tr::kMember && P == 0) return std::type_identity<typename Tr::Class*>{};
    else return std::type_identity<std::tuple_element_t<(Tr::kMember ? P - 1 : P), Args>>{};
  }
  template <size_t P>
  using ParamType = typename decltype(ParamTypeTag<P>())::type;

  template <size_t P>
  static bool ParamIs(lua_State* L, ArgSlot* stash, bool loose) {
    using A = ParamType<P>;
    using D = std::remove_cvref_t<A>;
    constexpr int index = static_cast<int>(P) + 1;
    if constexpr (kIsSelf<P>) {
      Box* box = ToBox(L, index);
      if (!box || !BoxIs<typename SelfArg<A>::T>(box, false)) return false;
      stash[P].box = box;
      return true;
    } else if constexpr (kNumberParam<D>) {
      if (loose) return Stack<D>::TryGet(L, index, &stash[P].number);
      if (lua_type(L, index) != LUA_TNUMBER) return false;
      stash[P].number = lua_tonumber(L, index);
      return true;
    } else {
      return Arg<A>::Is(L, index);
    }
  }

  static bool Matches(lua_State* L, int argc, ArgSlot* stash, bool loose) {
    if (argc > kArity) return false;
    return [&]<size_t... P>(std::index_sequence<P...>) { return (ParamIs<P>(L, stash, loose) && ...); }(
        std::make_index_sequence<kArity>{});
  }

  // The argument for C++ parameter I.
  template <size_t I>
  static decltype(auto) CppArg(lua_State* L, const ArgSlot* stash) {
    constexpr size_t P = I + (Tr::kMember ? 1 : 0);
    using A = std::tuple_element_t<I, Args>;
    using D = std::remove_cvref_t<A>;
    constexpr int index = static_cast<int>(P) + 1;
    if constexpr (kIsSelf<P>) return SelfArg<A>::FromBox(stash[P].box);
    else if constexpr (kNumberParam<D>) return Stack<D>::FromNumber(stash[P].number);
    else return Arg<A>::Get(L, index);
  }

  static int Invoke(lua_State* L, const ArgSlot* stash) {
    return [L, stash]<size_t... I>(std::index_sequence<I...>) -> int {
      if constexpr (Tr::kMember) {
        auto* self = BoxCast<typename Tr::Class>(stash[0].box);
        if constexpr (std::is_void_v<typename Tr::Ret>) {
          (self->*F)(CppArg<I>(L, stash)...);
          return 0;
        } else {
          return PushResult<typename Tr::Ret>(L, (self->*F)(CppArg<I>(L, stash)...));
        }
      } else {
        if constexpr (std::is_void_v<typename Tr::Ret>) {
          F(CppArg<I>(L, stash)...);
          return 0;
        } else {
          return PushResult<typename Tr::Ret>(L, F(CppArg<I>(L, stash)...));
        }
      }
    }(std::make_index_sequence<kCppArity>{});
  }
};

// A constructor signature: std::make_shared<T>(A...), pushed as a T.
template <class T, class... A>
struct CtorCallable {
  static constexpr int kArity = sizeof...(A);
  static bool Matches(lua_State* L, int argc, ArgSlot*, bool) {
    if (argc > kArity) return false;
    return [L]<size_t... P>(std::index_sequence<P...>) {
      return (Arg<A>::Is(L, static_cast<int>(P) + 1) && ...);
    }(std::index_sequence_for<A...>{});
  }
  static int Invoke(lua_State* L, const ArgSlot*) {
    return [L]<size_t... P>(std::index_sequence<P...>) -> int {
      PushShared(L, std::make_shared<T>(Arg<A>::Get(L, static_cast<int>(P) + 1)...));
      return 1;
    }(std::index_sequence_for<A...>{});
  }
};

// The end of a dispatch whose body returned n: the results, or the error (kNoMatch: the
// no-match text, upvalue 1 naming the method; otherwise the message the body left).
inline int FinishDispatch(lua_State* L, int n) {
  if (n >= 0) return n;
  if (n == kNoMatch) {
    lua_pushliteral(L, "invalid arguments to method: ");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// Overload dispatch, the general form; upvalue 1 is the qualified method name for the
// no-match error.
template <class... C>
int DispatchAny(lua_State* L) {
  int argc = lua_gettop(L);
  int n = Guarded(L, [L, argc]() -> int {
    constexpr bool loose = sizeof...(C) == 1;
    ArgSlot stash[std::max({C::kArity..., 1})];
    int r = kNoMatch;
    (void)((C::Matches(L, argc, stash, loose) ? (r = C::Invoke(L, stash), true) : false) || ...);
    return r;
  });
  return FinishDispatch(L, n);
}

// The general form out of line, for the cases the single-signature entries below leave to it
// (an argument left out or one too many, a value of the wrong type, an error).
template <class C>
[[gnu::noinline, gnu::cold]] int DispatchAnyCold(lua_State* L) {
  return DispatchAny<C>(L);
}

// A signature of numbers only: static, every parameter a number, the result a number or
// nothing. Neither reading the arguments nor pushing the result can run Lua code (no
// metamethod, no allocation), so only the C++ call needs the nested-call count.
template <class C>
inline constexpr bool kNumbersOnly = false;
template <auto F, bool kMethod>
inline constexpr bool kNumbersOnly<Callable<F, kMethod>> = [] {
  using C = Callable<F, kMethod>;
  using Tr = typename C::Tr;
  if constexpr (Tr::kMember || C::template kIsSelf<0>) {
    return false;
  } else {
    using R = std::remove_cvref_t<typename Tr::Ret>;
    constexpr bool params = []<size_t... P>(std::index_sequence<P...>) {
      return (kNumberParam<std::remove_cvref_t<typename C::template ParamType<P>>> && ...);
    }(std::make_index_sequence<C::kArity>{});
    if constexpr (std::is_void_v<R>) return params;
    else return params && kNumberParam<R>;
  }
}();

// Reads argument i as a number, or a numeric string converted, as Stack<T>::TryGet does. What
// is neither reads as 0, so only a 0 needs a second look (lua_isnumber): the common case is one
// call per argument, with no flag for the library to write back into this frame.
inline bool ReadNumber(lua_State* L, int i, double* out) {
  *out = lua_tonumber(L, i);
  return *out != 0 || lua_isnumber(L, i);
}

// One signature of numbers: the argument count compared once, the arguments read into locals
// (numbers or numeric strings, as for any single signature), the function called inside the
// error boundary, its result pushed once the count is back. Any other count, or a value that
// is no number, goes to the general form, which gives the same result or error.
template <class C>
int DispatchNumbers(lua_State* L) {
  using Tr = typename C::Tr;
  if (lua_gettop(L) != C::kArity) [[unlikely]] return DispatchAnyCold<C>(L);
  return [L]<size_t... P>(std::index_sequence<P...>) -> int {
    double v[std::max(C::kArity, 1)];
    if (!(ReadNumber(L, static_cast<int>(P) + 1, &v[P]) && ...)) [[unlikely]] return DispatchAnyCold<C>(L);
    using R = std::remove_cvref_t<typename Tr::Ret>;
    if constexpr (std::is_void_v<R>) {
      int n = Guarded(L, [&]() -> int {
        C::kFunction(Stack<std::remove_cvref_t<typename C::template ParamType<P>>>::FromNumber(v[P])...);
        return 0;
      });
      return RaiseIfFailed(L, n);
    } else {
      R r{};
      int n = Guarded(L, [&]() -> int {
        r = C::kFunction(Stack<std::remove_cvref_t<typename C::template ParamType<P>>>::FromNumber(v[P])...);
        return 0;
      });
      if (n < 0) [[unlikely]] return lua_error(L);
      Stack<R>::Push(L, r);
      return 1;
    }
  }(std::make_index_sequence<C::kArity>{});
}

// Overload dispatch; upvalue 1 is the qualified method name for the no-match error.
template <class... C>
int Dispatch(lua_State* L) {
  if constexpr (sizeof...(C) == 1 && (kNumbersOnly<C> && ...)) {
    return DispatchNumbers<C...>(L);
  } else {
    return DispatchAny<C...>(L);
  }
}

// ---- properties ----
// Getters see [self|class, key]; setters [self|class, key, value]. A setter of one type lets
// a number property take numeric strings, like a method with one signature.

[[noreturn]] void ThrowBadPropertyValue(lua_State* L, const char* expected);
[[noreturn]] void ThrowBadSelf(lua_State* L);

template <class V>
decltype(auto) PropertyValue(lua_State* L) {
  using D = std::remove_cvref_t<V>;
  if constexpr (kNumberParam<D>) {
    double d = 0;
    if (!Stack<D>::TryGet(L, 3, &d)) ThrowBadPropertyValue(L, Stack<D>::Name());
    return Stack<D>::FromNumber(d);
  } else {
    if (!Stack<D>::Is(L, 3)) ThrowBadPropertyValue(L, Stack<D>::Name());
    return Stack<D>::Get(L, 3);
  }
}

// Instance properties: the box has been checked (present, of the class or derived).
template <class T>
T* SelfOf(lua_State* L, Box* box) {
  T* self = BoxCast<T>(box);
  if (!self) ThrowBadSelf(L);
  return self;
}

template <auto G>
int InstanceGetter(lua_State* L, Box* box, const MemberInfo*) {
  int n = Guarded(L, [L, box]() -> int {
    using GT = decltype(G);
    if constexpr (std::is_member_object_pointer_v<GT>) {
      auto* self = SelfOf<typename MemberTraits<GT>::Class>(L, box);
      return PushResult<const typename MemberTraits<GT>::Value&>(L, self->*G);
    } else if constexpr (std::is_member_function_pointer_v<GT>) {
      auto* self = SelfOf<typename FnTraits<GT>::Class>(L, box);
      return PushResult<typename FnTraits<GT>::Ret>(L, (self->*G)());
    } else {
      using P0 = std::tuple_element_t<0, typename FnTraits<GT>::Args>;
      SelfOf<typename SelfArg<P0>::T>(L, box);
      return PushResult<typename FnTraits<GT>::Ret>(L, G(SelfArg<P0>::FromBox(box)));
    }
  });
  if (n < 0) return lua_error(L);
  return n;
}

template <auto S>
int InstanceSetter(lua_State* L, Box* box, const MemberInfo*) {
  int n = Guarded(L, [L, box]() -> int {
    using ST = decltype(S);
    if constexpr (std::is_member_object_pointer_v<ST>) {
      auto* self = SelfOf<typename MemberTraits<ST>::Class>(L, box);
      self->*S = PropertyValue<typename MemberTraits<ST>::Value>(L);
    } else if constexpr (std::is_member_function_pointer_v<ST>) {
      auto* self = SelfOf<typename FnTraits<ST>::Class>(L, box);
      (self->*S)(PropertyValue<std::tuple_element_t<0, typename FnTraits<ST>::Args>>(L));
    } else {
      using P0 = std::tuple_element_t<0, typename FnTraits<ST>::Args>;
      SelfOf<typename SelfArg<P0>::T>(L, box);
      S(SelfArg<P0>::FromBox(box), PropertyValue<std::tuple_element_t<1, typename FnTraits<ST>::Args>>(L));
    }
    return 0;
  });
  if (n < 0) return lua_error(L);
  return n;
}

template <auto G>
int StaticGetter(lua_State* L) {
  int n = Guarded(L, [L]() -> int {
    using GT = decltype(G);
    if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>) {
      return PushResult<const std::remove_pointer_t<GT>&>(L, *G);
    } else {
      return PushResult<typename FnTraits<GT>::Ret>(L, G());
    }
  });
  if (n < 0) return lua_error(L);
  return n;
}

template <auto S>
int StaticSetter(lua_State* L) {
  int n = Guarded(L, [L]() -> int {
    using ST = decltype(S);
    if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>) {
      *S = PropertyValue<std::remove_pointer_t<ST>>(L);
    } else {
      S(PropertyValue<std::tuple_element_t<0, typename FnTraits<ST>::Args>>(L));
    }
    return 0;
  });
  if (n < 0) return lua_error(L);
  return n;
}

}  // namespace detail

// Marks a constructor signature for ClassBuilder::Constructor.
template <class... A>
struct Ctor {};

}  // namespace luart
