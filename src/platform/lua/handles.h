#pragma once
// Handles into a Lua state: LuaRef (any value), LuaFunction, LuaTable, and LuaValue (a copy
// of any Lua value, holding a handle for tables, functions and userdata).
//
// A handle holds a registry reference and the state's token (token.h), never the state.
// Copies share one reference, as holders of the same script object do: Dispose() releases it
// for every copy, and the last copy to go releases it too. Rules:
//   - IsAlive(): the handle is set, its reference has not been released, and the state is
//     still open. A cheap test (two loads), meant to guard every call.
//   - Dispose() may be repeated; after the state closed it does nothing.
//   - A release (Dispose or the last copy's destructor) on a thread other than the state's
//     main thread is queued and done on the main thread, at the state's next frame tick or
//     its next call into Lua. Everything else is main-thread only.
//
// Calling a function: `x = fn.Invoke<double>(a, b)` (the first result) or `fn.InvokeHeld(a)`
// (none), the cheapest calls, made in one step; `fn.Call(args...)`, which returns every
// result; or the allocation-free sequence
//     fn.BeginPCall(); fn.Push(a); fn.Push(b); fn.PCall(); x = fn.Result<double>(0); fn.EndPCall();
// for calls whose arguments or results are not known in advance. PCall runs the function in
// protected mode with a traceback handler and keeps every result (PCall(n): n results, the
// cheaper form); a Lua error ends the call (as EndPCall would) and is thrown as LuaException.
// Begin/end pairs nest, also on one handle. With the low-level sequence the caller keeps the
// handle object alive until EndPCall; the one-step calls and Call take care of that
// themselves. The templates that convert values live in stack.h (include
// platform/lua/luart.h).
#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/lua/token.h"

// The call path of LuaFunction is small and hot; keep it inline at the call site.
#if defined(__GNUC__)
#define LUART_HOT inline __attribute__((always_inline))
#else
#define LUART_HOT inline
#endif

namespace luart {

class LuaValue;

class LuaRef {
 public:
  LuaRef() = default;
  // References the value at `index` of L (any thread of a runtime state; main OS thread).
  LuaRef(lua_State* L, int index);

  bool IsAlive() const noexcept {
    return core_ && core_->ref != LUA_NOREF && core_->ref != LUA_REFNIL && core_->token->IsOpen();
  }
  explicit operator bool() const noexcept { return IsAlive(); }
  // True when the handle was never set (as opposed to set and now released or dead).
  bool empty() const noexcept { return core_ == nullptr; }
  void Dispose();

  // Pushes the referenced value onto L (a thread of the same state); nil when dead.
  void PushTo(lua_State* L) const;
  // The state's main thread, or null when the handle is dead.
  lua_State* state() const noexcept { return IsAlive() ? core_->token->L.load(std::memory_order_relaxed) : nullptr; }
  int ref() const noexcept { return core_ ? core_->ref : LUA_NOREF; }
  // The memory a call through the handle reads first (null when unset): for callers that
  // fire many handles in a row and fetch it ahead.
  const void* call_data() const noexcept { return core_.get(); }
  const std::shared_ptr<StateToken>& token() const;

  // Same Lua value (raw equality); dead handles equal nothing, not even each other.
  bool Equals(const LuaRef& other) const;

 protected:
  struct Core {
    std::shared_ptr<StateToken> token;
    int ref = LUA_NOREF;
    // The open call of a LuaFunction (see there): phase 0 none, 1 arguments being pushed,
    // 2 results on the stack.
    struct CallFrame {
      int phase = 0;
      int nargs = 0;
      int nresults = 0;
      int base = 0;              // absolute index of the call's traceback handler
      bool own_handler = false;  // pushed by this call (else kept by a CallBatch)
    } call;
    std::vector<CallFrame> enclosing;  // enclosing open calls on this handle (calls nest; rare)
    // Set when a failed PCall has just ended its call, so that an EndPCall right after it
    // (a guard of the caller) does not end an enclosing call.
    bool ended_by_failure = false;
    // Set when the state was closed during a PCall, which then ended the call: what the
    // sequence asks for afterwards says so. (A closed state never opens again.)
    bool closed_during_call = false;
    ~Core();
    void Release();
  };
  std::shared_ptr<Core> core_;
};

// Groups the protected calls that the host makes at its top level (no call into Lua running)
// while the batch is open, so that they share one traceback handler instead of pushing and
// popping one each: the first such call into a state pushes the handler and leaves it at the
// top of the stack, the later ones run right above it, and the batch removes it when it
// ends. The timer walk opens one around its firings. Errors and tracebacks are the same as
// without a batch.
//   - A call made while something else sits above the kept handler (values the host pushed,
//     a nested call from inside Lua, another thread of the state) pushes its own handler, as
//     without a batch. LuaState::LuaSetTop below the kept handler gives it up.
//   - Between calls the host must leave the stack as the calls left it; raw lua_settop or
//     lua_pcall on the state's main thread inside a batch bypass that bookkeeping.
//   - Batches nest (an inner one keeps nothing while an outer one keeps the handler). One
//     state per batch keeps a handler; calls into other states push their own.
//   - A caller that fires many held functions one right after another, with nothing of its
//     own between two calls that pushes, pops or calls into a state (the timer walk's
//     firings), makes them through InvokeHeldIfAlive of the batch: a call that follows one
//     of these that returned normally right above a kept handler, into the same state, knows
//     that the top of the stack is still that handler (a Lua function leaves the stack below
//     it as it was) without asking LuaJIT. After anything else between two such calls (a
//     native callback, a value pushed), the caller calls Interrupt().
// Main thread of the state only.
class OwnedFunction;
class CallBatch {
 public:
  CallBatch() : previous_open_(open_), previous_(current_) {
    open_ = true;
    current_ = this;
  }
  ~CallBatch();
  CallBatch(const CallBatch&) = delete;
  CallBatch& operator=(const CallBatch&) = delete;

  // As fn.InvokeHeldIfAlive(args...), as one of a run of calls (see above).
  template <class... A>
  LUART_HOT bool InvokeHeldIfAlive(const OwnedFunction& fn, const A&... args);
  // Something other than the run's calls may have changed a stack since the last one.
  void Interrupt() noexcept { run_state_ = nullptr; }

 private:
  friend class LuaFunction;
  static inline thread_local bool open_ = false;
  static inline thread_local CallBatch* current_ = nullptr;
  bool previous_open_;
  CallBatch* previous_;
  std::shared_ptr<StateToken> token_;  // the state whose handler this batch keeps
  int slot_ = 0;
  // The state whose stack the last call of the run left with the kept handler `run_top_` at
  // its top; null when unknown.
  const StateToken* run_state_ = nullptr;
  int run_top_ = 0;
};

// The low-level call keeps its place on the stack relative to the top: between BeginPCall
// and EndPCall, push arguments only with Push and leave the stack as it is otherwise.
class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  LuaFunction(lua_State* L, int index) : LuaRef(L, index) {}
  explicit LuaFunction(const LuaRef& ref) : LuaRef(ref) {}

  // Opens a call: throws LuaException when the handle is dead (released, or its state closed).
  LUART_HOT void BeginPCall() {
    Core* c = core_.get();
    StateToken* t = c ? c->token.get() : nullptr;
    lua_State* L = c && c->ref >= 0 ? t->L.load(std::memory_order_relaxed) : nullptr;
    if (!L) ThrowDead();
    if (t->HasPendingReleases()) t->DrainReleases();
    // The traceback handler: the one a CallBatch keeps at the top of the stack when this
    // call is made at the host's top level right above it, or the one an open batch starts
    // keeping now; else one pushed for this call (base 0: addressed from the top). Right
    // above a kept handler the room the batch's first call made is still there (as for
    // InvokeHeld), so only the other calls make room.
    int base = 0;
    if (t->depth == 0) {
      if (const int slot = t->kept_handler) {
        if (lua_gettop(L) == slot) base = slot;
      } else if (CallBatch::open_) [[unlikely]] {
        base = KeepHandler(L, c->token);
      }
    }
    const bool own = base == 0;
    if (own && !lua_checkstack(L, LUA_MINSTACK)) ThrowStackOverflow();
    if (c->call.phase) [[unlikely]] c->enclosing.push_back(c->call);
    c->ended_by_failure = false;
    if (own) lua_rawgeti(L, LUA_REGISTRYINDEX, t->traceback_ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->ref);
    c->call = {1, 0, 0, base, own};
  }
  template <class T>
  LUART_HOT void Push(const T& value);
  // Runs the function with the pushed arguments in protected mode, keeping `nresults`
  // results (all by default) on the stack until EndPCall. A Lua error ends the call and is
  // thrown as LuaException (an EndPCall after that is harmless). A state closed during the
  // call ends it too: no results then, and Result or Push throw "the Lua state was closed
  // during the call".
  LUART_HOT void PCall(int nresults = LUA_MULTRET) {
    lua_State* L = CallState(1);
    Core* c = core_.get();
    StateToken& token = *c->token;
    const int nargs = c->call.nargs;
    const int handler = c->call.base ? c->call.base : nresults >= 0 ? -(nargs + 2) : lua_gettop(L) - nargs - 1;
    ++token.depth;
    int status = lua_pcall(L, nargs, nresults, handler);
    --token.depth;
    if (status != 0 || !token.IsOpen()) return PCallEnded(L, status);
    c->ended_by_failure = false;
    c->call.phase = 2;
    c->call.nresults = nresults >= 0 ? nresults : lua_gettop(L) - handler;
  }
  int ResultCount() const { return core_ && core_->call.phase == 2 ? core_->call.nresults : 0; }
  // Result i (0-based), converted; a missing result reads as nil.
  template <class T>
  LUART_HOT T Result(int i = 0) const;
  std::vector<LuaValue> Results() const;
  // Closes the call and drops its results; does nothing when no call is open, or right after
  // a PCall that failed (it has closed its call already).
  LUART_HOT void EndPCall() {
    Core* c = core_.get();
    if (!c) return;
    if (c->ended_by_failure) {
      c->ended_by_failure = false;
      return;
    }
    if (c->call.phase == 0) return;
    if (lua_State* L = c->token->L.load(std::memory_order_relaxed)) {
      int drop = (c->call.phase == 2 ? c->call.nresults : c->call.nargs + 1) + c->call.own_handler;
      if (drop) lua_settop(L, -drop - 1);
    }
    PopCall();
  }

  // Calls with the arguments and keeps no result: the cheapest call, for callbacks fired
  // often (timers, frame events). It makes no copy of the handle: once the function runs,
  // the call reads nothing of the handle any more (only the state's token, which the state
  // keeps, also through a close asked for during the call, until the call has returned), so
  // the function may release or drop the handle it was called through (clear or replace the
  // property that holds it). A Lua error is thrown as LuaException, a dead handle throws as
  // BeginPCall does. It opens no call of the low-level sequence, so it may be made anywhere,
  // also between BeginPCall and EndPCall of the same handle.
  template <class... A>
  LUART_HOT void InvokeHeld(const A&... args) const;
  // The same, skipping the call (false) when the handle is not alive; one test of the handle.
  template <class... A>
  LUART_HOT bool InvokeHeldIfAlive(const A&... args) const {
    Core* c = core_.get();
    if (!c || c->ref < 0 || !c->token->L.load(std::memory_order_relaxed)) return false;
    InvokeReference(c->token, c->ref, args...);
    return true;
  }
  // Calls with the arguments and returns every result.
  template <class... A>
  std::vector<LuaValue> Call(const A&... args);
  // Calls with the arguments and returns the first result converted to R (or nothing for
  // void; a missing result reads as nil). Like InvokeHeld it opens no call of the low-level
  // sequence and reads nothing of the handle once the function runs (the function may drop
  // the handle it was called through); a dead handle throws as BeginPCall does, a Lua error
  // or a result that does not convert to R throws, and so does a state closed during the
  // call when a result is asked for.
  template <class R = void, class... A>
  LUART_HOT R Invoke(const A&... args) const;

 private:
  friend class OwnedFunction;
  friend class CallBatch;
  // The call of InvokeHeld (R void) and Invoke on a registry reference of the token's state
  // (alive: checked by the caller). Writes no call record: nothing of the host runs between
  // its steps.
  template <class R = void, class... A>
  LUART_HOT static R InvokeReference(const std::shared_ptr<StateToken>& token, int ref, const A&... args) {
    int above = 0;
    return CallReference<R>(token, token->L.load(std::memory_order_relaxed), ref, 0, &above, args...);
  }
  // The same on the state's main thread L. `known_top`: the absolute index of a handler kept
  // at the top level that is known to be the top of the stack (0: unknown). `*above` is set
  // to the kept handler the call ran right above when it returned normally (else 0).
  template <class R, class... A>
  LUART_HOT static R CallReference(const std::shared_ptr<StateToken>& token, lua_State* L, int ref, int known_top,
                                   int* above, const A&... args);
  LUART_HOT lua_State* CallState(int phase) const {
    Core* c = core_.get();
    lua_State* L = c && c->call.phase == phase ? c->token->L.load(std::memory_order_relaxed) : nullptr;
    if (!L) ThrowNoCall(phase);
    return L;
  }
  // Stack index of result i, or 0 when there is no such result.
  LUART_HOT int ResultIndex(int i) const {
    int n = core_->call.nresults;
    return i >= 0 && i < n ? -(n - i) : 0;
  }
  void PopCall() {
    Core* c = core_.get();
    if (c->enclosing.empty()) {
      c->call = {};
    } else {
      c->call = c->enclosing.back();
      c->enclosing.pop_back();
    }
  }
  // Pushes the traceback handler for the open CallBatch to keep (the host's top level, no
  // handler kept yet for this state), after making room on the stack, and returns its
  // absolute index; 0, pushing nothing, when the batch keeps one for another state already.
  static int KeepHandler(lua_State* L, const std::shared_ptr<StateToken>& token);
  // The end of an InvokeHeld call that failed (throws LuaException) or during which the
  // state was closed.
  static void HeldCallEnded(lua_State* L, StateToken& token, int status, bool own);
  // An Invoke whose state was closed during the call, so that it has no result to give.
  [[noreturn]] static void ThrowClosedDuringCall();
  // The failure paths, out of line.
  [[noreturn]] void ThrowDead() const;
  [[noreturn]] static void ThrowStackOverflow();
  [[noreturn]] void ThrowNoCall(int phase) const;
  // A failed call (throws LuaException), or a state closed during the call.
  void PCallEnded(lua_State* L, int status);
};

// A Lua function held through a registry reference of its own, by one holder (move-only, not
// shared with any handle): for records that fire a function often and keep everything the
// call needs in their own memory, so that a walk over many of them reads no handle object
// (timers). Made from a handle on the state's main thread; releasing it (Release or the
// destructor) on another thread queues the release for the main thread, as a handle's does.
class OwnedFunction {
 public:
  friend class CallBatch;
  OwnedFunction() = default;
  // A reference of its own to the handle's function; empty when the handle is dead.
  explicit OwnedFunction(const LuaFunction& fn);
  OwnedFunction(OwnedFunction&& other) noexcept
      : token_(std::move(other.token_)), ref_(std::exchange(other.ref_, LUA_NOREF)) {}
  OwnedFunction& operator=(OwnedFunction&& other) noexcept;
  ~OwnedFunction() { Release(); }

  // Set and its state open.
  bool IsAlive() const noexcept { return ref_ >= 0 && token_->L.load(std::memory_order_relaxed) != nullptr; }
  bool empty() const noexcept { return ref_ < 0; }
  void Release();
  // As LuaFunction::InvokeHeld: no results; a Lua error is thrown as LuaException, and so is
  // a call of an empty function or one whose state has closed.
  template <class... A>
  LUART_HOT void InvokeHeld(const A&... args) const;
  // The same, skipping the call (false) when the function is empty or its state closed.
  template <class... A>
  LUART_HOT bool InvokeHeldIfAlive(const A&... args) const {
    if (!IsAlive()) return false;
    LuaFunction::InvokeReference(token_, ref_, args...);
    return true;
  }

 private:
  [[noreturn]] void ThrowDead() const;
  std::shared_ptr<StateToken> token_;
  int ref_ = LUA_NOREF;
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  LuaTable(lua_State* L, int index) : LuaRef(L, index) {}
  explicit LuaTable(const LuaRef& ref) : LuaRef(ref) {}

  // Field access honours metatables and runs in protected mode (errors: LuaException).
  template <class T = LuaValue>
  T Get(std::string_view key) const;
  template <class T = LuaValue>
  T Get(int index) const;
  template <class V>
  void Set(std::string_view key, const V& value);
  template <class V>
  void Set(int index, const V& value);
  // The border of the array part (the Lua length operator without metamethods).
  size_t Length() const;

 private:
  // Pushes table[key] (key already on top) / assigns table[key] = value (both on top).
  void GetPushed(lua_State* L) const;
  void SetPushed(lua_State* L) const;
  lua_State* AccessState() const;
};

// A copy of one Lua value: nil, boolean, number and string by value; tables, functions,
// userdata and threads through a reference.
class LuaValue {
 public:
  LuaValue() = default;
  LuaValue(std::nullptr_t) {}
  LuaValue(bool b) : type_(LUA_TBOOLEAN), value_(b) {}
  LuaValue(double n) : type_(LUA_TNUMBER), value_(n) {}
  LuaValue(int n) : type_(LUA_TNUMBER), value_(static_cast<double>(n)) {}
  LuaValue(std::string s) : type_(LUA_TSTRING), value_(std::move(s)) {}
  LuaValue(const char* s) : type_(LUA_TSTRING), value_(std::string(s)) {}
  LuaValue(const LuaFunction& f) : type_(f.empty() ? LUA_TNIL : LUA_TFUNCTION), value_(static_cast<const LuaRef&>(f)) {}
  LuaValue(const LuaTable& t) : type_(t.empty() ? LUA_TNIL : LUA_TTABLE), value_(static_cast<const LuaRef&>(t)) {}

  static LuaValue FromStack(lua_State* L, int index);
  void Push(lua_State* L) const;

  // LUA_TNIL, LUA_TBOOLEAN, LUA_TNUMBER, LUA_TSTRING, LUA_TTABLE, LUA_TFUNCTION, LUA_TUSERDATA, ...
  int type() const { return type_; }
  const char* type_name() const { return lua_typename(nullptr, type_); }
  bool IsNil() const { return type_ == LUA_TNIL; }
  // Lua truth: everything but nil and false.
  bool Truthy() const { return !(type_ == LUA_TNIL || (type_ == LUA_TBOOLEAN && std::get<bool>(value_) == false)); }

  std::optional<bool> AsBool() const;
  std::optional<double> AsNumber() const;
  const std::string* AsString() const;
  LuaTable AsTable() const;        // empty handle unless a table
  LuaFunction AsFunction() const;  // empty handle unless a function
  const LuaRef* AsRef() const;     // tables, functions, userdata, threads

  bool operator==(const LuaValue& other) const;

 private:
  int type_ = LUA_TNIL;
  std::variant<std::monostate, bool, double, std::string, LuaRef> value_;
};

}  // namespace luart
