#pragma once
// How the scene-to-Lua bridge reaches the host's Lua state without depending on the host.
//
// The Lua host (LuaManager, src/core) installs a call when it wakes: it runs the global Lua
// function `name` of the host's state with the arguments and returns every result, or
// nothing when the function returns none (LuaManager::CallFunction). The bridge's components
// use it to run the scripts' own `require`. Main thread only.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/lua/handles.h"

namespace AppFramework {

using LuaHostCall = std::function<std::optional<std::vector<luart::LuaValue>>(
    std::string_view name, const std::vector<luart::LuaValue>& args)>;

// Replaces the installed call (an empty function removes it).
void SetLuaHostCall(LuaHostCall call);
// Calls the installed function; throws std::logic_error("no Lua host is running") when none
// is installed, and whatever the host throws (a Lua error as luart::LuaException).
std::optional<std::vector<luart::LuaValue>> CallLuaHostFunction(std::string_view name,
                                                                const std::vector<luart::LuaValue>& args);

}  // namespace AppFramework
