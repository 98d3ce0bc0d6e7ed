#pragma once
// What scripts see of the behaviour-tree runtime and of the Lua-scripted tasks.
//
//   BehaviorTree.TaskStatus        Inactive 0, Failure 1, Success 2, Running 3
//   BehaviorTree.Task              gameObject, transform (read-write); Action and Conditional
//                                  derive from it
//   BehaviorTree.TaskDriver.New(task)
//                                  ticks one task as a tree does (behavior_tree.h):
//                                  d:Awake(), d:Tick() -> status, d:LateTick(), d:FixedTick(),
//                                  d:Pause(paused), d:Complete(), d:Restart(), d:Reset(),
//                                  d.status, d.running, d.task
//   LuaAction / LuaConditional     New(), ScriptPath and sharedArguments (read-write), the
//                                  static tables (module name -> LuaPtrs, a copy; each entry
//                                  reads luatable and the module's functions OnAwake_lua ...
//                                  OnUpdate_lua, nil where it has none, and OnDrawGizmos_lua,
//                                  always nil), and Task's gameObject and transform
//   SharedLuaFunction / SharedLuaTable
//                                  New([handle]), Value (read-write), v:GetValue(),
//                                  v:SetValue(value) (nil empties; another kind of value is a
//                                  Lua error and keeps the value), v:ToString()
// A module's OnUpdate returns one of BehaviorTree.TaskStatus.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindLuaTasks(luart::LuaState& state);

}  // namespace AppFramework
