#pragma once
// What scripts see of the Lua host.
//
//   AppFramework.LuaManager             (an engine component class, base engine.Component)
//     Instanse                          the live host or nil (read-only)
//     mgr:InitStart()
//     mgr:DoFile(name)                  a table of the script's results, or nil when it
//                                       returns none
//     mgr:CallFunction(name, ...)       calls the global function `name` with the further
//                                       arguments: a table of its results, or nil when it
//                                       returns none or does not exist (a missing one is
//                                       logged as "Lua function <name> not exists")
//     mgr:LuaGC()                       full garbage collection
//     mgr:Close()                       closes the state (the script's own call returns first)
//
// Result tables hold the results at 1..n in order (a nil result leaves a hole). Errors of
// these calls, Lua errors inside them included, are raised as Lua errors with their message.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindLuaManager(luart::LuaState& state);

}  // namespace AppFramework
