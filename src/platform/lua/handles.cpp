/*
 * Takes and gives back registry references, finishes protected calls, reads and writes tables, and
 * copies Lua values to and from the stack. Handles reach their state through a shared StateToken
 * whose L turns null in Close. A release therefore checks the token first, then frees the
 * reference at once on the main thread or queues it for DrainReleases. After a call the same check
 * decides whether the stack may still be touched: error texts are copied off it first, a deferred
 * close runs next, and the exception is thrown last.
 */
#include "platform/lua/handles.h"

#include <tuple>

#include "platform/lua/exception.h"
#include "platform/lua/stack.h"
#include "platform/lua/state_data.h"

namespace luart {

// ---- StateToken ----

void StateToken::QueueRelease(int ref) {
  std::lock_guard lock(mutex_);
  // Tested under the mutex that Close also holds, so a reference cannot slip into the list after
  // Close has emptied it.
  if (!IsOpen()) return;
  pending_.push_back(ref);
  has_pending_.store(true, std::memory_order_release);
}

void StateToken::DrainReleases() {
  lua_State* L = this->L.load(std::memory_order_acquire);
  // The flag spares the common case, nothing queued, from taking the mutex.
  if (!L || !has_pending_.load(std::memory_order_acquire)) return;
  std::vector<int> refs;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out so that luaL_unref runs without the lock and other threads can go on
    // queueing meanwhile.
    refs.swap(pending_);
    // Cleared under the same lock as the swap; outside it, the flag set by a release queued in
    // between could be wiped and that reference left waiting.
    has_pending_.store(false, std::memory_order_release);
  }
  for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void StateToken::Close() {
  std::lock_guard lock(mutex_);
  L.store(nullptr, std::memory_order_release);
  // Queued references are dropped without luaL_unref, since they mean nothing once the registry
  // goes with its state.
  pending_.clear();
  has_pending_.store(false, std::memory_order_release);
}

// ---- LuaRef ----

namespace {
// Lets token() return a reference for a handle that was never set, instead of a null case.
const std::shared_ptr<StateToken> kNoToken = std::make_shared<StateToken>();
}

LuaRef::LuaRef(lua_State* L, int index) {
  detail::StateData& data = detail::GetStateData(L);
  auto core = std::make_shared<Core>();
  core->token = data.token;
  // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays unchanged. A
  // nil gives LUA_REFNIL: such a handle is not empty(), yet not alive either.
  lua_pushvalue(L, index);
  core->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  core_ = std::move(core);
}

LuaRef::Core::~Core() { Release(); }

void LuaRef::Core::Release() {
  if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
  int r = ref;
  // Cleared before the reference is given back, so a second Dispose, or the destructor after a
  // Dispose, stops at the first test and cannot free a number that Lua has reused.
  ref = LUA_NOREF;
  if (!token->IsOpen()) return;
  if (token->OnMainThread()) {
    luaL_unref(token->L.load(std::memory_order_relaxed), LUA_REGISTRYINDEX, r);
  } else {
    token->QueueRelease(r);
  }
}

void LuaRef::Dispose() {
  if (core_) core_->Release();
}

// Pushes one value in either case, so callers can rely on their stack offsets even with a dead
// handle.
void LuaRef::PushTo(lua_State* L) const {
  if (IsAlive()) lua_rawgeti(L, LUA_REGISTRYINDEX, core_->ref);
  else lua_pushnil(L);
}

const std::shared_ptr<StateToken>& LuaRef::token() const { return core_ ? core_->token : kNoToken; }

bool LuaRef::Equals(const LuaRef& other) const {
  if (!IsAlive() || !other.IsAlive()) return false;
  if (core_ == other.core_) return true;
  // Reference numbers only have meaning in their own state's registry, so handles of different
  // states are never compared by value.
  if (core_->token != other.core_->token) return false;
  lua_State* L = state();
  // The same object can sit in the registry under two numbers, so the values are compared and not
  // the references.
  lua_rawgeti(L, LUA_REGISTRYINDEX, core_->ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, other.core_->ref);
  bool equal = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return equal;
}

// ---- CallBatch ----

CallBatch::~CallBatch() {
  // Restored before the early returns below, so the enclosing batch is current again on every
  // path.
  current_ = previous_;
  open_ = previous_open_;
  if (!token_ || token_->kept_handler != slot_) return;  // given up meanwhile
  token_->kept_handler = 0;
  lua_State* L = token_->L.load(std::memory_order_relaxed);
  if (!L) return;  // the state closed
  const int top = lua_gettop(L);
  if (top == slot_) {
    lua_pop(L, 1);
  } else if (top > slot_) {
    // Values left above it: take out the handler only, if it is still there.
    lua_rawgeti(L, LUA_REGISTRYINDEX, token_->traceback_ref);
    const bool ours = lua_rawequal(L, -1, slot_) != 0;
    lua_pop(L, 1);
    // With the handler at 1 and two values left above it, the top is 3; removing index 1 moves
    // those values down to 1 and 2. A top below the slot means the handler is gone and nothing is
    // popped.
    if (ours) lua_remove(L, slot_);
  }
}

int LuaFunction::KeepHandler(lua_State* L, const std::shared_ptr<StateToken>& token) {
  CallBatch* batch = CallBatch::current_;
  // A batch keeps one handler at most. Returning 0 makes BeginPCall push a handler for its own
  // call.
  if (!batch || batch->token_) return 0;
  // Room is made before the batch records anything, so an overflow leaves it unset. Later calls
  // right above the handler rely on this room and do not check again.
  if (!lua_checkstack(L, LUA_MINSTACK)) ThrowStackOverflow();
  lua_rawgeti(L, LUA_REGISTRYINDEX, token->traceback_ref);
  batch->token_ = token;
  batch->slot_ = lua_gettop(L);
  token->kept_handler = batch->slot_;
  return batch->slot_;
}

// ---- LuaFunction ----
//
// An open call occupies the top of the stack: [traceback handler][function][arguments...];
// after PCall [traceback handler][results...]. Everything is addressed relative to the top;
// the handler is the call's own or one that a CallBatch keeps (then it stays when the call
// ends).

void LuaFunction::HeldCallEnded(lua_State* L, StateToken& token, int status, bool own) {
  std::string message, traceback;
  if (status != 0) {
    std::tie(message, traceback) = detail::PopError(L);
    // The call's own handler lies just under the error value that PopError removed; a kept one
    // stays for its batch.
    if (own) lua_pop(L, 1);
  }
  // Runs after the error has been copied into strings, because the stack may not be used once the
  // state closes, and before the throw, which would otherwise skip it.
  if (!token.IsOpen()) token.RunDeferredClose();  // nothing of the state may be touched
  if (status != 0) throw LuaException(std::move(message), std::move(traceback));
}

void LuaFunction::ThrowClosedDuringCall() { throw LuaException("the Lua state was closed during the call"); }

void LuaFunction::ThrowDead() const {
  // A negative reference covers both LUA_NOREF and LUA_REFNIL, so a handle made from nil is
  // reported as released too.
  if (!core_ || core_->ref < 0) throw LuaException("attempt to call a released Lua function");
  throw LuaException("attempt to call a Lua function whose state is closed");
}

void LuaFunction::ThrowStackOverflow() { throw LuaException("Lua stack overflow"); }

void LuaFunction::ThrowNoCall(int phase) const {
  // The most specific cause is tested first: closed by the call itself, then closed while a call
  // was open, then a step made out of order.
  if (core_ && core_->closed_during_call) ThrowClosedDuringCall();
  if (core_ && core_->call.phase && !core_->token->IsOpen()) throw LuaException("the Lua state is closed");
  if (phase == 1) throw LuaException("no Lua call is open (BeginPCall first)");
  throw LuaException("no results: the call has not been made (PCall first)");
}

void LuaFunction::PCallEnded(lua_State* L, int status) {
  StateToken& token = *core_->token;
  std::string message, traceback;
  if (status != 0) {
    std::tie(message, traceback) = detail::PopError(L);
    if (core_->call.own_handler) lua_pop(L, 1);
  }
  if (!token.IsOpen()) {
    // The state was disposed during the call: nothing of it may be touched any more.
    core_->call = {};
    // The enclosing calls on this handle kept their values on the same stack, so their records go
    // as well.
    core_->enclosing.clear();
    core_->closed_during_call = true;
    token.RunDeferredClose();
  } else {
    // Brings back the enclosing call, if there is one. The flag set next makes a following
    // EndPCall do nothing, so it cannot close that enclosing call by mistake.
    PopCall();  // the failed call's values are gone already
    core_->ended_by_failure = true;
  }
  if (status != 0) throw LuaException(std::move(message), std::move(traceback));
}

std::vector<LuaValue> LuaFunction::Results() const {
  std::vector<LuaValue> out;
  int n = ResultCount();
  if (n <= 0) return out;
  lua_State* L = core_->token->L.load(std::memory_order_relaxed);
  out.reserve(n);
  // Indexes count from the top: three results are read at -3, -2 and -1. They stay valid because
  // FromStack leaves the stack height unchanged.
  for (int i = 0; i < n; ++i) out.push_back(LuaValue::FromStack(L, ResultIndex(i)));
  return out;
}

// ---- OwnedFunction ----

OwnedFunction::OwnedFunction(const LuaFunction& fn) {
  if (!fn.IsAlive()) return;
  lua_State* L = fn.state();
  // The function gets a second registry reference, so disposing the handle later does not affect
  // this holder.
  fn.PushTo(L);
  token_ = fn.token();
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

OwnedFunction& OwnedFunction::operator=(OwnedFunction&& other) noexcept {
  if (this != &other) {
    // The old reference has to go while token_ still names its own state. The self-assignment test
    // keeps this from releasing the function that is being moved.
    Release();
    token_ = std::move(other.token_);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
  }
  return *this;
}

void OwnedFunction::Release() {
  // Tested before token_ is touched, because an empty function has no token.
  if (ref_ < 0) return;
  const int r = std::exchange(ref_, LUA_NOREF);
  if (!token_->IsOpen()) return;
  if (token_->OnMainThread()) luaL_unref(token_->L.load(std::memory_order_relaxed), LUA_REGISTRYINDEX, r);
  else token_->QueueRelease(r);
}

void OwnedFunction::ThrowDead() const {
  if (ref_ < 0) throw LuaException("attempt to call a released Lua function");
  throw LuaException("attempt to call a Lua function whose state is closed");
}

// ---- LuaTable ----

namespace {
// Access can run metamethods and raise errors, so it happens inside a C function called in
// protected mode, where an error comes back to the host as an exception.
int GetTrampoline(lua_State* L) {  // [table, key] -> value
  lua_gettable(L, 1);
  return 1;
}
int SetTrampoline(lua_State* L) {  // [table, key, value]
  lua_settable(L, 1);
  return 0;
}
}  // namespace

lua_State* LuaTable::AccessState() const {
  if (!IsAlive()) throw LuaException("attempt to use a dead Lua table handle");
  lua_State* L = core_->token->L.load(std::memory_order_relaxed);
  if (core_->token->HasPendingReleases()) core_->token->DrainReleases();
  // Makes room for the raw pushes of the callers, which do not check the stack themselves.
  if (!lua_checkstack(L, LUA_MINSTACK)) throw LuaException("Lua stack overflow");
  return L;
}

// From [key], the first insert gives [function, key]; pushing the table and inserting it gives
// [function, table, key], the order that the call with two arguments needs.
void LuaTable::GetPushed(lua_State* L) const {  // [.. key] -> [.. value]
  lua_pushcfunction(L, &GetTrampoline);
  lua_insert(L, -2);
  PushTo(L);
  lua_insert(L, -2);
  if (!detail::CallOrThrow(L, *core_->token, 2, 1)) throw LuaException("the Lua state was closed during the call");
}

// Both inserts go to -3, below key and value: [key, value] becomes [function, key, value] and then
// [function, table, key, value].
void LuaTable::SetPushed(lua_State* L) const {  // [.. key value] -> [..]
  lua_pushcfunction(L, &SetTrampoline);
  lua_insert(L, -3);
  PushTo(L);
  lua_insert(L, -3);
  if (!detail::CallOrThrow(L, *core_->token, 3, 0)) throw LuaException("the Lua state was closed during the call");
}

size_t LuaTable::Length() const {
  lua_State* L = AccessState();
  PushTo(L);
  // Needs no protected call, as lua_objlen runs no metamethod.
  size_t n = lua_objlen(L, -1);
  lua_pop(L, 1);
  return n;
}

// ---- LuaValue ----

LuaValue LuaValue::FromStack(lua_State* L, int index) {
  LuaValue v;
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      v.type_ = LUA_TBOOLEAN;
      v.value_ = lua_toboolean(L, index) != 0;
      break;
    case LUA_TNUMBER:
      v.type_ = LUA_TNUMBER;
      v.value_ = static_cast<double>(lua_tonumber(L, index));
      break;
    case LUA_TSTRING: {
      size_t n = 0;
      // Reached for real strings only, so lua_tolstring does not convert a number on the stack in
      // place. The length is kept, so NUL bytes survive.
      const char* s = lua_tolstring(L, index, &n);
      v.type_ = LUA_TSTRING;
      v.value_ = std::string(s, n);
      break;
    }
    default:
      v.type_ = lua_type(L, index);
      v.value_ = LuaRef(L, index);
      break;
  }
  return v;
}

void LuaValue::Push(lua_State* L) const {
  switch (type_) {
    case LUA_TNIL:
      lua_pushnil(L);
      break;
    case LUA_TBOOLEAN:
      lua_pushboolean(L, std::get<bool>(value_) ? 1 : 0);
      break;
    case LUA_TNUMBER:
      lua_pushnumber(L, std::get<double>(value_));
      break;
    case LUA_TSTRING: {
      const std::string& s = std::get<std::string>(value_);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default:
      // A reference released since the copy was made is pushed as nil, although type() still gives
      // the original type.
      std::get<LuaRef>(value_).PushTo(L);
      break;
  }
}

// The As functions do not convert: a string "5" gives no number, and a number gives no bool.
std::optional<bool> LuaValue::AsBool() const {
  if (type_ != LUA_TBOOLEAN) return std::nullopt;
  return std::get<bool>(value_);
}

std::optional<double> LuaValue::AsNumber() const {
  if (type_ != LUA_TNUMBER) return std::nullopt;
  return std::get<double>(value_);
}

const std::string* LuaValue::AsString() const {
  // Points into this value, so it holds only until the value is changed or destroyed.
  return type_ == LUA_TSTRING ? &std::get<std::string>(value_) : nullptr;
}

LuaTable LuaValue::AsTable() const {
  // The returned table shares its reference with this value, so disposing one releases both.
  return type_ == LUA_TTABLE ? LuaTable(std::get<LuaRef>(value_)) : LuaTable();
}

LuaFunction LuaValue::AsFunction() const {
  return type_ == LUA_TFUNCTION ? LuaFunction(std::get<LuaRef>(value_)) : LuaFunction();
}

// A value built from an unset LuaFunction or LuaTable has type nil but still holds a LuaRef, so
// the result is then an empty handle and not null.
const LuaRef* LuaValue::AsRef() const { return std::get_if<LuaRef>(&value_); }

bool LuaValue::operator==(const LuaValue& other) const {
  // Equal types are required first, so the std::get calls below find the same alternative on both
  // sides.
  if (type_ != other.type_) return false;
  switch (type_) {
    case LUA_TNIL:
      return true;
    case LUA_TBOOLEAN:
      return std::get<bool>(value_) == std::get<bool>(other.value_);
    case LUA_TNUMBER:
      return std::get<double>(value_) == std::get<double>(other.value_);
    case LUA_TSTRING:
      return std::get<std::string>(value_) == std::get<std::string>(other.value_);
    default:
      // A dead reference equals nothing, so a value holding one does not even equal itself.
      return std::get<LuaRef>(value_).Equals(std::get<LuaRef>(other.value_));
  }
}

}  // namespace luart
