/*
 * Keeps one process-wide host call, empty until SetLuaHostCall fills it; CallLuaHostFunction
 * forwards the name and arguments to it.
 */
#include "bridge/lua_host_call.h"

#include <stdexcept>
#include <utility>

namespace AppFramework {
namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
LuaHostCall& Installed() {
  static LuaHostCall call;
  return call;
}
}  // namespace

void SetLuaHostCall(LuaHostCall call) { Installed() = std::move(call); }

std::optional<std::vector<luart::LuaValue>> CallLuaHostFunction(std::string_view name,
                                                                const std::vector<luart::LuaValue>& args) {
  // A copy: the call may install another host.
  LuaHostCall call = Installed();
  if (!call) throw std::logic_error("no Lua host is running");
  return call(name, args);
}

}  // namespace AppFramework
