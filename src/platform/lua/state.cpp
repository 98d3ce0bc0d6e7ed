#include "platform/lua/state.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/files/sandbox.h"
#include "platform/lua/bind.h"
#include "platform/lua/exception.h"
#include "platform/lua/locator.h"
#include "platform/lua/nesting.h"
#include "platform/lua/stack.h"
#include "platform/lua/state_data.h"

namespace luart {
namespace detail {

StateData& GetStateData(lua_State* L) {
  PushRegistry(L, &kStateKey);
  auto* data = static_cast<StateData*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!data) throw std::logic_error("not a Lua state of the runtime");
  return *data;
}

namespace {

// Message handler of every protected call: keeps the traceback aside (registry) and returns
// the error value unchanged, so the caller sees exactly what a Lua pcall would.
int TracebackHandler(lua_State* L) {
  // An error object that is no text but knows how to show itself (__tostring) is reported by
  // that text, as the frame events report it; one whose __tostring fails stays as it is.
  if (!lua_isstring(L, 1) && luaL_getmetafield(L, 1, "__tostring")) {
    lua_pushvalue(L, 1);
    if (detail::CountedPCall(L, 1, 1) == 0 && lua_type(L, -1) == LUA_TSTRING) {
      lua_replace(L, 1);
    } else {
      lua_pop(L, 1);
    }
  }
  luaL_traceback(L, L, nullptr, 1);
  SetRegistry(L, &kLastTracebackKey);
  lua_settop(L, 1);
  return 1;
}

int Panic(lua_State* L) {
  size_t n = 0;
  const char* message = lua_tolstring(L, -1, &n);
  engine::Log::Exception("unprotected Lua error: " +
                         (message ? std::string(message, n) : std::string("(no message)")));
  return 0;  // the Lua library ends the process
}

}  // namespace

int ProtectedCall(lua_State* L, StateToken& token, int nargs, int nresults) {
  int function = lua_gettop(L) - nargs;
  lua_rawgeti(L, LUA_REGISTRYINDEX, token.traceback_ref);
  lua_insert(L, function);
  ++token.depth;
  int status = lua_pcall(L, nargs, nresults, function);
  --token.depth;
  // Remove the handler (below the results or the error value). A state closed during the call
  // is still in memory until its deferred close runs, which only the caller triggers.
  lua_remove(L, function);
  return status;
}

std::pair<std::string, std::string> PopError(lua_State* L) {
  std::string message;
  int t = lua_type(L, -1);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    message.assign(s, n);
  } else {
    message = std::string("(error object is a ") + lua_typename(L, t) + " value)";
  }
  lua_pop(L, 1);
  std::string traceback;
  PushRegistry(L, &kLastTracebackKey);
  if (const char* s = lua_tostring(L, -1)) traceback = s;
  lua_pop(L, 1);
  lua_pushnil(L);
  SetRegistry(L, &kLastTracebackKey);
  return {std::move(message), std::move(traceback)};
}

bool CallOrThrow(lua_State* L, StateToken& token, int nargs, int nresults) {
  int status = ProtectedCall(L, token, nargs, nresults);
  if (status != 0) {
    auto [message, traceback] = PopError(L);
    if (!token.IsOpen()) token.RunDeferredClose();
    throw LuaException(std::move(message), std::move(traceback));
  }
  if (!token.IsOpen()) {
    token.RunDeferredClose();
    return false;
  }
  return true;
}

void RefuseNulInName(std::string_view name) {
  if (name.find('\0') == std::string_view::npos) return;
  throw LuaException("cannot open " + engine::ShownPath(name) + ": the name holds a NUL byte");
}

// The "no file" lines for a script the locator did not find. The locator gives an absolute
// name back as it is, having looked for that one file only; that becomes the one line naming
// the file it looked for (".lua" added, runs of "/" as one, as a require of "../x" gives them).
std::string NoFileLines(ScriptLocator& locator, std::string_view name) {
  std::string lines = locator.FindFileError(name);
  if (!ScriptLocator::IsAbsolutePath(name) || lines != name) return lines;
  std::string path;
  for (char c : name)
    if (c != '/' || path.empty() || path.back() != '/') path += c;
  if (!ScriptLocator::EndsWithLua(path)) path += ".lua";
  return "\n\tno file '" + path + "'";
}

void LoadScript(lua_State* L, std::string_view name) {
  RefuseNulInName(name);
  ScriptLocator& locator = ScriptLocator::Instance();
  std::optional<std::string> bytes = locator.ReadFile(name);
  if (!bytes) {
    throw LuaException("cannot open " + std::string(name) + ": No such file or directory" +
                       NoFileLines(locator, name));
  }
  std::string chunkname = "@" + std::string(name);
  if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunkname.c_str()) != 0) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load " + std::string(name);
    lua_pop(L, 1);
    throw LuaException(std::move(message));
  }
}

namespace {

// ---- loaders ----

// package.loaders entry: module name -> chunk, or the locator's "no file" lines.
int RequireLoader(lua_State* L) {
  int n = Guarded(L, [L]() -> int {
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    if (!s) throw std::invalid_argument("bad argument #1 to 'require' (string expected)");
    std::string name(s, len);
    RefuseNulInName(name);
    for (char& c : name)
      if (c == '.') c = '/';
    ScriptLocator& locator = ScriptLocator::Instance();
    std::optional<std::string> bytes = locator.ReadFile(name);
    if (!bytes) {
      std::string lines = NoFileLines(locator, name);
      lua_pushlstring(L, lines.data(), lines.size());
      return 1;
    }
    std::string chunkname = "@" + name;
    if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunkname.c_str()) != 0) {
      std::string message = "error loading module '" + std::string(s, len) + "' from file '" + name + "':\n\t" +
                            (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
      lua_pop(L, 1);
      throw std::runtime_error(message);
    }
    return 1;
  });
  if (n < 0) return lua_error(L);
  return n;
}

// Pushes the chunk of the script named at index 1 (guarded); false with the message pushed.
bool PushScriptChunk(lua_State* L) {
  int n = Guarded(L, [L]() -> int {
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    if (!s) throw std::invalid_argument("bad argument #1 (file name expected)");
    LoadScript(L, std::string_view(s, len));
    return 1;
  });
  return n >= 0;
}

int DoFileReplacement(lua_State* L) {
  lua_settop(L, 1);
  if (!PushScriptChunk(L)) return lua_error(L);
  // Counted: a script that runs itself nests native calls.
  if (CountedPCall(L, 0, LUA_MULTRET) != 0) return lua_error(L);
  return lua_gettop(L) - 1;
}

int LoadFileReplacement(lua_State* L) {
  lua_settop(L, 1);
  if (!PushScriptChunk(L)) return lua_error(L);
  return 1;
}

// Frame-event errors of scripts: (message) -> logged.
int ReportScriptError(lua_State* L) {
  size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  int r = Guarded(L, [s, n]() -> int {
    engine::Log::Exception(s ? std::string_view(s, n) : std::string_view("(error object is not a string)"));
    return 0;
  });
  if (r < 0) return lua_error(L);
  return 0;
}

// pairs(v) honours a __pairs metamethod, as Lua 5.2 does, so host objects that stand for maps
// can be walked; anything else goes to the library's pairs (upvalue 1).
int PairsWithMetamethod(lua_State* L) {
  if (luaL_getmetafield(L, 1, "__pairs")) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 3);
    return 3;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

void InstallLoaders(lua_State* L) {
  // package.loaders = { the library's preload searcher, the locator }: no searcher reads the
  // file system past the locator, and no C module is loaded from a file.
  lua_getglobal(L, "package");
  lua_newtable(L);
  lua_getfield(L, -2, "loaders");
  if (!lua_istable(L, -1)) throw std::logic_error("package.loaders is missing");
  lua_rawgeti(L, -1, 1);
  lua_rawseti(L, -3, 1);
  lua_pop(L, 1);
  lua_pushcfunction(L, &RequireLoader);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -2, "loaders");
  lua_pop(L, 1);

  lua_pushcfunction(L, &DoFileReplacement);
  lua_setglobal(L, "dofile");
  lua_pushcfunction(L, &LoadFileReplacement);
  lua_setglobal(L, "loadfile");
  lua_getglobal(L, "pairs");
  lua_pushcclosure(L, &PairsWithMetamethod, 1);
  lua_setglobal(L, "pairs");
}

namespace {

struct InstallArgs {
  LuaState* state;
};

int Install(lua_State* L) {
  auto* args = static_cast<InstallArgs*>(lua_touserdata(L, 1));
  int n = Guarded(L, [L, args]() -> int {
    luaL_openlibs(L);
    lua_pushcfunction(L, &TracebackHandler);
    args->state->token()->traceback_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    InstallLoaders(L);
    InstallScriptLibraries(L);
    InstallByteArray(L);
    InstallObjects(L, *args->state);
    InstallValueTypes(L, *args->state);
    return 0;
  });
  if (n < 0) return lua_error(L);
  return 0;
}

}  // namespace
}  // namespace detail

// ---- LuaState ----
//
// Methods that call into Lua keep their own reference to the token: the script may dispose
// the state (or have the LuaState destroyed) during the call, after which only that
// reference is safe to use.

LuaState::LuaState() : token_(std::make_shared<StateToken>()), data_(std::make_unique<detail::StateData>()) {
  lua_State* L = luaL_newstate();
  if (!L) throw std::runtime_error("cannot create a Lua state");
  lua_atpanic(L, &detail::Panic);
  detail::MemoryBudget& memory = data_->memory;
  memory.base = lua_getallocf(L, &memory.base_ud);
  memory.limit = static_cast<long long>(kDefaultMemoryLimit);
  memory.token = token_.get();
  lua_setallocf(L, &detail::BudgetedAlloc, &memory);
  token_->L.store(L, std::memory_order_release);
  data_->owner = this;
  data_->token = token_;
  data_->L = L;
  lua_pushlightuserdata(L, &detail::kStateKey);
  lua_pushlightuserdata(L, data_.get());
  lua_rawset(L, LUA_REGISTRYINDEX);

  detail::InstallArgs args{this};
  if (lua_cpcall(L, &detail::Install, &args) != 0) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot set up the Lua state";
    Close();
    throw LuaException(message);
  }
  lua_settop(L, 0);
}

LuaState::~LuaState() { Dispose(); }

void* detail::BudgetedAlloc(void* ud, void* block, size_t old_size, size_t new_size) {
  auto* memory = static_cast<MemoryBudget*>(ud);
  const long long before = block ? static_cast<long long>(old_size) : 0;
  const long long after = static_cast<long long>(new_size);
  // Only growth is refused: Lua counts on frees and shrinks to succeed.
  if (after > before && memory->used + (after - before) > memory->limit && memory->token->depth > 0) return nullptr;
  void* result = memory->base(memory->base_ud, block, old_size, new_size);
  if (result || new_size == 0) memory->used += after - before;
  return result;
}

void LuaState::set_memory_limit(size_t bytes) {
  if (data_) data_->memory.limit = static_cast<long long>(std::min<size_t>(bytes, size_t{1} << 62));
}

size_t LuaState::memory_limit() const { return data_ ? static_cast<size_t>(data_->memory.limit) : 0; }

lua_State* LuaState::L() const { return token_->L.load(std::memory_order_relaxed); }

LuaState* LuaState::From(lua_State* L) {
  detail::PushRegistry(L, &detail::kStateKey);
  auto* data = static_cast<detail::StateData*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return data ? data->owner : nullptr;
}

namespace {
lua_State* Require(const LuaState& state) {
  lua_State* L = state.L();
  if (!L) throw LuaException("the Lua state is closed");
  if (state.token()->HasPendingReleases()) state.token()->DrainReleases();
  if (!lua_checkstack(L, LUA_MINSTACK)) throw LuaException("Lua stack overflow");
  return L;
}
// Index made absolute, so it survives the pushes of a protected trampoline.
int Absolute(lua_State* L, int index) {
  return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}
int GetFieldTrampoline(lua_State* L) {  // [table, key] -> value
  lua_gettable(L, 1);
  return 1;
}
int SetFieldTrampoline(lua_State* L) {  // [table, key, value]
  lua_settable(L, 1);
  return 0;
}
int GcTrampoline(lua_State* L) {  // [what, data] -> result (finalizers may raise)
  int r = lua_gc(L, static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2)));
  lua_pushinteger(L, r);
  return 1;
}
[[noreturn]] void ThrowClosedDuringCall() { throw LuaException("the Lua state was closed during the call"); }
}  // namespace

int LuaState::Call(lua_CFunction fn) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  int top = lua_gettop(L);
  lua_pushcfunction(L, fn);
  if (!detail::CallOrThrow(L, *token, 0, LUA_MULTRET)) return 0;
  return lua_gettop(L) - top;
}

void LuaState::LuaSetTop(int top) {
  lua_State* L = Require(*this);
  // Cutting below the handler a CallBatch keeps takes it away: the batch's later calls push
  // their own.
  const int kept = token_->kept_handler;
  if (kept && token_->depth == 0 && (top >= 0 ? top : lua_gettop(L) + top + 1) < kept) token_->kept_handler = 0;
  lua_settop(L, top);
}

int LuaState::LuaGetTop() const { return lua_gettop(Require(*this)); }

void LuaState::LuaGetField(int index, const char* name) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  index = Absolute(L, index);
  lua_pushcfunction(L, &GetFieldTrampoline);
  lua_pushvalue(L, index);
  lua_pushstring(L, name);
  if (!detail::CallOrThrow(L, *token, 2, 1)) ThrowClosedDuringCall();
}

void LuaState::LuaSetField(int index, const char* name) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  index = Absolute(L, index);
  lua_pushcfunction(L, &SetFieldTrampoline);
  lua_pushvalue(L, index);
  lua_pushstring(L, name);
  lua_pushvalue(L, -4);  // the value
  if (!detail::CallOrThrow(L, *token, 3, 0)) ThrowClosedDuringCall();
  lua_pop(L, 1);
}

void LuaState::BeginPreLoad() {
  lua_State* L = Require(*this);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_remove(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    throw LuaException("package.preload is not a table");
  }
}

void LuaState::RegFunction(const char* name, lua_CFunction fn) {
  lua_State* L = Require(*this);
  if (!lua_istable(L, -1)) throw LuaException("RegFunction outside a preload block");
  lua_pushstring(L, name);
  lua_pushcfunction(L, fn);
  lua_rawset(L, -3);
}

void LuaState::EndPreLoad() { lua_pop(Require(*this), 1); }

namespace {
std::string NormalizeFolder(std::string_view folder) {
  if (!ScriptLocator::IsAbsolutePath(folder)) throw std::invalid_argument(std::string(folder) + " is not a full path");
  std::string f(folder);
  for (char& c : f)
    if (c == '\\') c = '/';
  if (f.back() != '/') f += '/';
  return f;
}
}  // namespace

bool LuaState::AddSearchPath(std::string_view folder) {
  std::string f = NormalizeFolder(folder);
  ScriptLocator& locator = ScriptLocator::Instance();
  return locator.AddSearchPath(locator.MakePattern(f), false);
}

bool LuaState::RemoveSearchPath(std::string_view folder) {
  std::string f = NormalizeFolder(folder);
  ScriptLocator& locator = ScriptLocator::Instance();
  return locator.RemoveSearchPath(locator.MakePattern(f));
}

void LuaState::Start() {
  lua_State* L = Require(*this);
  if (data_->started) return;
  std::shared_ptr<StateToken> token = token_;
  int top = lua_gettop(L);
  if (luaL_loadbuffer(L, detail::kBaseScript, std::strlen(detail::kBaseScript), "=luart.base") != 0) {
    auto [message, traceback] = detail::PopError(L);
    throw LuaException("the runtime's base script does not compile: " + message);
  }
  lua_pushcfunction(L, &detail::ReportScriptError);
  if (!detail::CallOrThrow(L, *token, 1, 3)) return;
  data_->frame_event = LuaFunction(L, top + 1);
  data_->late_event = LuaFunction(L, top + 2);
  data_->fixed_event = LuaFunction(L, top + 3);
  lua_settop(L, top);
  data_->started = true;
}

bool LuaState::started() const { return data_ && data_->started; }

namespace {
// Collects the results above `top` and drops them.
std::vector<LuaValue> TakeResults(lua_State* L, int top) {
  std::vector<LuaValue> out;
  int n = lua_gettop(L) - top;
  out.reserve(n > 0 ? n : 0);
  for (int i = 1; i <= n; ++i) out.push_back(LuaValue::FromStack(L, top + i));
  lua_settop(L, top);
  return out;
}
}  // namespace

std::vector<LuaValue> LuaState::DoFile(std::string_view name) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  int top = lua_gettop(L);
  detail::LoadScript(L, name);
  if (!detail::CallOrThrow(L, *token, 0, LUA_MULTRET)) return {};
  return TakeResults(L, top);
}

std::vector<LuaValue> LuaState::DoString(std::string_view chunk, std::string_view chunkname) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  int top = lua_gettop(L);
  std::string name(chunkname);
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), name.c_str()) != 0) {
    auto [message, traceback] = detail::PopError(L);
    throw LuaException(std::move(message));
  }
  if (!detail::CallOrThrow(L, *token, 0, LUA_MULTRET)) return {};
  return TakeResults(L, top);
}

namespace {
// The global `name` if it has the Lua type `type` (protected: _G may have metamethods).
LuaRef GetGlobal(lua_State* L, StateToken& token, std::string_view name, int type) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, &GetFieldTrampoline);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushlstring(L, name.data(), name.size());
  if (!detail::CallOrThrow(L, token, 2, 1)) ThrowClosedDuringCall();
  LuaRef ref;
  if (lua_type(L, -1) == type) ref = LuaRef(L, -1);
  lua_settop(L, top);
  return ref;
}
}  // namespace

LuaFunction LuaState::GetFunction(std::string_view name, bool log_miss) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  LuaFunction fn(GetGlobal(L, *token, name, LUA_TFUNCTION));
  if (fn.empty() && log_miss) engine::Log::Warning("Lua function " + std::string(name) + " not exists");
  return fn;
}

LuaTable LuaState::GetTable(std::string_view name) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  return LuaTable(GetGlobal(L, *token, name, LUA_TTABLE));
}

int LuaState::LuaGC(int what, int data) {
  lua_State* L = Require(*this);
  std::shared_ptr<StateToken> token = token_;
  lua_pushcfunction(L, &GcTrampoline);
  lua_pushinteger(L, what);
  lua_pushinteger(L, data);
  if (!detail::CallOrThrow(L, *token, 2, 1)) return 0;
  int r = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return r;
}

void LuaState::Tick() {
  if (IsOpen()) token_->DrainReleases();
}

void LuaState::OnFrame(float delta_time, float unscaled_delta_time) {
  Tick();
  if (!data_) return;
  LuaFunction fn = data_->frame_event;  // a copy: the call may close the state
  if (fn.IsAlive()) fn.Invoke(delta_time, unscaled_delta_time);
}

void LuaState::OnLateFrame() {
  if (!data_) return;
  LuaFunction fn = data_->late_event;
  if (fn.IsAlive()) fn.Invoke();
}

void LuaState::OnFixedStep(float fixed_delta_time) {
  if (!data_) return;
  LuaFunction fn = data_->fixed_event;
  if (fn.IsAlive()) fn.Invoke(fixed_delta_time);
}

void LuaState::Dispose() {
  if (!data_) return;
  if (ScriptLocator* locator = ScriptLocator::Current()) locator->Dispose();
  Close();
}

void LuaState::Close() {
  lua_State* L = token_->L.load(std::memory_order_relaxed);
  data_->owner = nullptr;
  token_->Close();  // every handle is dead from here on; their releases do nothing
  if (L && token_->depth > 0) {
    // Lua code is running on the state (it asked for this close): finish when it returns.
    std::shared_ptr<detail::StateData> data(std::move(data_));
    token_->close_when_idle = [L, data]() mutable {
      lua_close(L);
      data.reset();
    };
    return;
  }
  if (L) lua_close(L);
  data_.reset();
}

}  // namespace luart
