#pragma once
// Internal: what the runtime keeps per state, and the helpers its sources share.
#include <lua.hpp>

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "platform/lua/handles.h"
#include "platform/lua/object_box.h"
#include "platform/lua/token.h"

namespace luart {
class LuaState;
}

namespace luart::detail {

// The state's allocations pass through this count, so that a script cannot take the
// machine's memory: an allocation that would pass the limit fails, and Lua raises its "not
// enough memory" error in the script that asked for it. Only allocations made while a call
// into Lua runs are refused: the host's own pushes at its top level (an error's message, a
// traceback) have no protected call around them, so a refusal there could not be caught.
// `used` counts from the moment the count was installed (the state's first few blocks were
// made before, so it may go below 0).
struct MemoryBudget {
  lua_Alloc base = nullptr;  // the state's own allocator, which does the work
  void* base_ud = nullptr;
  const StateToken* token = nullptr;  // its call depth tells whether Lua runs
  long long used = 0;
  long long limit = 0;
};
void* BudgetedAlloc(void* ud, void* block, size_t old_size, size_t new_size);

struct StateData {
  LuaState* owner = nullptr;  // null once the LuaState object is gone
  std::shared_ptr<StateToken> token;
  lua_State* L = nullptr;
  std::unordered_map<const void*, std::unique_ptr<ClassInfo>> classes;  // by type key
  std::unordered_map<std::type_index, ClassInfo*> by_type;
  ClassInfo* root = nullptr;  // engine.Object
  bool started = false;
  MemoryBudget memory;  // lives until the state is closed (lua_close frees through it)
  LuaFunction frame_event, late_event, fixed_event;
};

// Registry keys (their addresses are light userdata keys of the registry).
inline char kStateKey = 0;
inline char kLastTracebackKey = 0;
inline char kObjectCacheKey = 0;
inline char kByteArrayMetaKey = 0;
inline char kBoxEqKey = 0;
inline char kBoxToStringKey = 0;
inline char kBoxGcKey = 0;

inline void PushRegistry(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}
// registry[key] = top value (popped).
inline void SetRegistry(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The runtime data of the state L belongs to; throws std::logic_error for a foreign state.
StateData& GetStateData(lua_State* L);

// Calls the function below its nargs arguments in protected mode with the traceback handler;
// counts the call in the token. Returns the lua_pcall status; on an error the error value is
// left on top (read it with PopError). The results (nresults, or all for LUA_MULTRET) replace
// the function and its arguments.
int ProtectedCall(lua_State* L, StateToken& token, int nargs, int nresults);
// Pops the error value and returns its text and the traceback taken where it was raised.
std::pair<std::string, std::string> PopError(lua_State* L);
// ProtectedCall, throwing LuaException on an error. Returns false when the state was closed
// during the call: it may be gone already, so the caller must not touch L any more.
bool CallOrThrow(lua_State* L, StateToken& token, int nargs, int nresults);

// Pushes the compiled chunk of a script read through the current locator; throws
// LuaException for a missing script ("cannot open ...") or a compile error.
void LoadScript(lua_State* L, std::string_view name);
// Throws LuaException("cannot open <name>: the name holds a NUL byte") when it does (the
// system's calls would cut the name there and read another file than the one named).
void RefuseNulInName(std::string_view name);

// The key at index as text for error messages (strings and numbers as they are, other values
// by type name); a string copy may be left on the stack.
const char* KeyText(lua_State* L, int index);
// Raises "attempt to index <key> on a nil value" for the key at index.
int RaiseIndexNil(lua_State* L, int key);

// Installs the runtime's pieces into a fresh state (runs inside a protected call).
void InstallLoaders(lua_State* L);
void InstallObjects(lua_State* L, LuaState& state);
void InstallValueTypes(lua_State* L, LuaState& state);
void InstallByteArray(lua_State* L);
// Closes and confines the standard libraries for scripts (script_libs.cpp).
void InstallScriptLibraries(lua_State* L);

// The base script run by LuaState::Start; returns the frame, late-frame and physics-step
// dispatchers.
extern const char kBaseScript[];

}  // namespace luart::detail
