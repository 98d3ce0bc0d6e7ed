#pragma once
// LuaState: one Lua virtual machine (LuaJIT, Lua 5.1 interface) with the runtime installed.
//
// Creating a state opens the standard libraries, replaces the script loaders (`require`'s
// file searchers, `dofile`, `loadfile`) by ones that read through the current ScriptLocator,
// and sets up the runtime's own Lua pieces: the value types (engine.Vector2 .. engine.Color),
// the root class engine.Object, the byte array type, and the global `IsNull`. Start() then
// runs the runtime's base script (embedded here, never read through the locator), which
// adds the frame events for scripts (see README.md, "Frame events for scripts").
//
// Every call into Lua is protected and carries a traceback handler; a Lua error comes back as
// LuaException. The state belongs to the thread that created it (its main thread). A state
// closed while Lua code is running on it (a script asking the host to close it) is marked
// closed at once (every handle turns dead) and really closed when the outermost call into it
// returns.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/handles.h"
#include "platform/lua/token.h"

namespace luart {

namespace detail {
struct StateData;
}

// Settings of the runtime that the host sets and scripts may read.
struct LuaSettings {
  // Whether the host opened the socket library (the host sets it while opening modules).
  static inline bool socket_opened = false;
};

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // The main thread of the state; null once disposed.
  lua_State* L() const;
  bool IsOpen() const { return token_->IsOpen(); }
  const std::shared_ptr<StateToken>& token() const { return token_; }
  // The LuaState that owns L (any thread of it), or null.
  static LuaState* From(lua_State* L);

  // Calls a C function on the state, in protected mode; its results are left on the stack
  // and their count returned. A Lua error comes back as LuaException.
  int Call(lua_CFunction fn);
  void LuaSetTop(int top);
  int LuaGetTop() const;
  // Pushes table[name] for the table at index (metamethods honoured, protected).
  void LuaGetField(int index, const char* name);
  // table[name] = top value, popping it (metamethods honoured, protected).
  void LuaSetField(int index, const char* name);

  // Preload block: BeginPreLoad pushes package.preload, RegFunction sets an opener in it,
  // EndPreLoad pops it.
  void BeginPreLoad();
  void RegFunction(const char* name, lua_CFunction fn);
  void EndPreLoad();

  // Adds the script folder as a search pattern of the current locator (appended). The folder
  // must be absolute (else std::invalid_argument(folder + " is not a full path")); backslashes
  // become "/", a trailing "/" is added, then the locator's MakePattern turns it into a
  // pattern. Returns false when the pattern was already present.
  bool AddSearchPath(std::string_view folder);
  bool RemoveSearchPath(std::string_view folder);

  // Runs the runtime's base script (once; later calls do nothing).
  void Start();
  bool started() const;

  // Reads the script through the current locator and runs it; returns every value the chunk
  // returns. A missing script throws LuaException("cannot open <name>: No such file or
  // directory" + the locator's "no file" lines).
  std::vector<LuaValue> DoFile(std::string_view name);
  std::vector<LuaValue> DoString(std::string_view chunk, std::string_view chunkname = "chunk");

  // The global function `name`; an empty handle when there is none, after logging
  // "Lua function <name> not exists" (warning) when log_miss is set.
  LuaFunction GetFunction(std::string_view name, bool log_miss = true);
  // The global table `name`, or an empty handle.
  LuaTable GetTable(std::string_view name);

  // lua_gc(what, data), e.g. LuaGC(LUA_GCCOLLECT) for a full collection.
  int LuaGC(int what, int data = 0);

  // The most memory the state's scripts may hold; past it an allocation fails with Lua's
  // "not enough memory" error, raised in the script, which the game may catch. A casual
  // game's scripts hold a few tens of MiB; the default bounds a script that allocates
  // without end well before the machine runs out.
  static constexpr size_t kDefaultMemoryLimit = size_t{1} << 30;
  void set_memory_limit(size_t bytes);
  size_t memory_limit() const;

  // Closes the state (repeatable) and disposes the current locator.
  void Dispose();

  // ---- driven by the looper (LuaLooper) once a frame / physics step ----
  // Frees the handles released on other threads, then raises the frame event.
  void OnFrame(float delta_time, float unscaled_delta_time);
  void OnLateFrame();
  void OnFixedStep(float fixed_delta_time);
  // Frees the handles released on other threads (also done at every call into Lua).
  void Tick();

  detail::StateData& data() const { return *data_; }

 private:
  void Close();
  std::shared_ptr<StateToken> token_;
  std::unique_ptr<detail::StateData> data_;
};

}  // namespace luart
