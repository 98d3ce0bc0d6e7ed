#include "core/lua_manager.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_const.h"
#include "bridge/lua_host_call.h"
#include "modules/lua_modules.h"
#include "platform/device/java_bridge.h"
#include "platform/device/luaj.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/game_object.h"
#include "platform/lua/binder.h"
#include "platform/lua/looper.h"
#include "platform/lua/stack.h"
#include "platform/lua/state.h"
#include "resources/util.h"

namespace AppFramework {

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() {
  // Normally OnDestroy has dropped everything; a host that never woke holds nothing either.
  DropState();
}

void LuaManager::Awake() {
  ManagerSingleton::Awake();
  Util::SetLuaGcHook([] {
    LuaManager* host = Instanse();
    if (host && host->state_) host->LuaGC();
  });
  // The bridge's components run the scripts' own require through the host.
  SetLuaHostCall([](std::string_view name, const std::vector<luart::LuaValue>& args) {
    LuaManager* host = Instanse();
    if (!host || !host->state_) throw std::logic_error("no Lua host is running");
    return host->CallFunction(name, args);
  });
  loader_ = std::make_unique<LuaLoader>();
  state_ = std::make_unique<luart::LuaState>();
  ++states_made_;
  OpenLuaLibs();
  state_->LuaSetTop(0);
  luart::LuaBinder* binder = luart::LuaBinder::Current();
  if (!binder) throw std::runtime_error("no Lua binder exists: NewLuaBinder must wake before LuaManager");
  binder->Bind(*state_);
}

void LuaManager::OnDestroy() {
  DropState();
  if (IsInstance()) {
    Util::SetLuaGcHook({});
    SetLuaHostCall({});
  }
  ManagerSingleton::OnDestroy();
}

// LPeg and the LuaSocket core are opened through their guarded openers (lua_modules.h), which
// check the number arguments the libraries would take unchecked.
void LuaManager::OpenLuaLibs() {
  luart::LuaState& state = *state_;
  state.Call(&luaopen_pb);
  state.Call(&luaopen_protobuf_c);
  state.Call(&luaopen_struct);
  state.Call(&luaopen_lpeg_guarded);
  state.Call(&luaopen_bit);
  state.Call(&luaopen_socket_core_guarded);
  if (engine::Device::HasCurrent() && engine::Device::Current().platform() == engine::RuntimePlatform::AndroidPlayer)
    OpenLuaBridge();
  OpenLuaSocket();
  OpenCJson();
}

// The Lua-Java bridge is optional for the game: a failure here is reported and start-up goes
// on with the remaining modules.
void LuaManager::OpenLuaBridge() {
  try {
    state_->Call(&luaopen_luaj);
    device::JavaBridge::CallStatic(device::JavaBridge::kLuaJavaBridgeClass, "init", "()V");
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("the Lua-Java bridge is not available: ") + e.what());
  }
}

void LuaManager::OpenLuaSocket() {
  luart::LuaSettings::socket_opened = true;
  state_->BeginPreLoad();
  state_->RegFunction("socket.core", &OpenSocketCore);
  state_->RegFunction("mime.core", &OpenMimeCore);
  state_->EndPreLoad();
}

void LuaManager::OpenCJson() {
  luart::LuaState& state = *state_;
  state.LuaGetField(LUA_REGISTRYINDEX, "_LOADED");
  state.Call(&luaopen_cjson);
  state.LuaSetField(-2, "cjson");
  state.Call(&luaopen_cjson_safe);
  state.LuaSetField(-2, "cjson.safe");
  // The loaded-modules table stays on the stack until the wake empties it.
}

int LuaManager::OpenSocketCore(lua_State* L) { return luaopen_socket_core_guarded(L); }

int LuaManager::OpenMimeCore(lua_State* L) { return luaopen_mime_core(L); }

void LuaManager::InitLuaPath() {
  luart::LuaState& state = RequireState("InitLuaPath");
  std::string folder;
  if (AppConst::DebugMode) {
    if (!AppConst::DebugLuaDir) throw std::logic_error("AppConst.DebugLuaDir is not set (the boot settings have not run)");
    folder = *AppConst::DebugLuaDir;
  } else if (AppConst::path2md5_Map) {
    folder = Util::DataPath();
  } else {
    folder = Util::DataPath() + AppConst::LuaPath;
  }
  state.AddSearchPath(folder);
}

void LuaManager::InitStart() {
  luart::LuaState& state = RequireState("InitStart");
  InitLuaPath();
  state.Start();
  StartLooper();
}

void LuaManager::StartLooper() {
  luart::LuaLooper* looper = looper_.get();
  if (!looper) {
    looper = gameObject()->AddComponent<luart::LuaLooper>();
    if (!looper) throw std::runtime_error("cannot add the Lua looper to " + gameObject()->name());
    looper_ = engine::Handle<luart::LuaLooper>(looper);
  }
  looper->set_luaState(state_.get());
}

std::optional<std::vector<luart::LuaValue>> LuaManager::DoFile(std::string_view name) {
  std::vector<luart::LuaValue> results = RequireState("DoFile").DoFile(name);
  if (results.empty()) return std::nullopt;
  return results;
}

std::optional<std::vector<luart::LuaValue>> LuaManager::CallFunction(std::string_view name,
                                                                     const std::vector<luart::LuaValue>& args) {
  luart::LuaFunction fn = RequireState("CallFunction").GetFunction(name, true);
  if (!fn.IsAlive()) return std::nullopt;
  // A Lua error ends the call inside PCall; only the other ways out close it here.
  fn.BeginPCall();
  try {
    for (const luart::LuaValue& arg : args) fn.Push(arg);
  } catch (...) {
    fn.EndPCall();
    throw;
  }
  fn.PCall();
  std::vector<luart::LuaValue> results;
  try {
    results = fn.Results();
  } catch (...) {
    fn.EndPCall();
    throw;
  }
  fn.EndPCall();
  if (results.empty()) return std::nullopt;
  return results;
}

void LuaManager::LuaGC() { RequireState("LuaGC").LuaGC(LUA_GCCOLLECT, 0); }

void LuaManager::Close() { DropState(); }

void LuaManager::DropState() {
  if (!state_) return;
  // Disposing the state disposes the current locator too; the state object may go at once
  // even when a script asked for the close (the runtime finishes the close once it returns).
  state_->Dispose();
  state_.reset();
  loader_.reset();
}

luart::LuaState& LuaManager::RequireState(const char* operation) const {
  if (!state_) throw std::logic_error(std::string("LuaManager.") + operation + ": the Lua state is closed");
  return *state_;
}

}  // namespace AppFramework
