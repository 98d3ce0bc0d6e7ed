#pragma once
// LuaManager: the host of the game's one Lua state.
//
// A manager component on the persistent "GameManager" object. When it wakes it
//   1. becomes Instanse();
//   2. creates its LuaLoader, which becomes the current script locator;
//   3. creates the Lua state;
//   4. opens the native modules (OpenLuaLibs), in this order: pb, protobuf_c, struct, lpeg,
//      bit, socket.core, each called once on the state; on the Android identity also luaj,
//      followed by the initialisation of the Java side of the Lua-Java bridge
//      ("org.cocos2dx.lib.Cocos2dxLuaJavaBridge", init ()V); then the preloads "socket.core"
//      and "mime.core" (OpenLuaSocket) and the loaded modules "cjson" and "cjson.safe"
//      (OpenCJson), so `require` finds all four without a file;
//   5. empties the state's stack;
//   6. has the current binder (NewLuaBinder, lua_binder.h) bind every exposed class. Without
//      a binder the wake fails with an error: the state then exists with its modules but
//      without bound classes.
// The openers run in protected mode, so a failing one is an error of the wake rather than an
// end of the process. A failure of the Android bridge step (luaj or its Java initialisation)
// is logged as a warning and start-up goes on without it.
//
// Then GameManager calls InitStart (search path from AppConst, start of the state, the
// per-frame looper on this object) and DoFile("Main"). While the host holds a state,
// Util::ClearMemory runs its full collection.
//
// Close() disposes the state, which also disposes the current locator, and drops state and
// loader; a second Close does nothing. The component's destruction closes a state still held
// and clears Instanse(). InitStart, DoFile, CallFunction and LuaGC need a state: after Close
// they throw std::logic_error. Lua errors come back as luart::LuaException carrying the Lua
// message. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/manager_singleton.h"
#include "core/lua_file_locator.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/handles.h"

namespace luart {
class LuaState;
class LuaLooper;
}  // namespace luart

namespace AppFramework {

class LuaManager : public ManagerSingleton<LuaManager> {
 public:
  LuaManager();
  ~LuaManager() override;

  // The woken host, or null (none yet, or destroyed).

  // Sets the script search path (InitLuaPath), starts the state (the runtime's own base
  // script) and attaches the looper that drives the scripts' frame events.
  void InitStart();
  // Runs the script through the locator; every value the chunk returns, or nothing when it
  // returns none. A missing script throws "cannot open <name>: No such file or directory"
  // followed by the locator's "no file" lines.
  std::optional<std::vector<luart::LuaValue>> DoFile(std::string_view name);
  // Calls the global function `name` with the arguments: every result, or nothing when it
  // returns none. A missing function gives nothing and logs "Lua function <name> not exists".
  std::optional<std::vector<luart::LuaValue>> CallFunction(std::string_view name,
                                                           const std::vector<luart::LuaValue>& args = {});
  // A full collection cycle of the state.
  void LuaGC();
  void Close();

  // The state and the loader while the host holds them; null after Close.
  luart::LuaState* state() const { return state_.get(); }
  // How many states the hosts of this process have made so far (one per wake): a watcher
  // that finds no state open can tell from it whether one was made and has gone since.
  static uint64_t StatesMade() { return states_made_; }
  LuaLoader* loader() const { return loader_.get(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OpenLuaLibs();
  void OpenLuaBridge();
  void OpenLuaSocket();
  void OpenCJson();
  void InitLuaPath();
  void StartLooper();
  luart::LuaState& RequireState(const char* operation) const;
  void DropState();

  static int OpenSocketCore(lua_State* L);
  static int OpenMimeCore(lua_State* L);

  static inline uint64_t states_made_ = 0;
  std::unique_ptr<luart::LuaState> state_;
  std::unique_ptr<LuaLoader> loader_;
  engine::Handle<luart::LuaLooper> looper_;
};

}  // namespace AppFramework
