/*
 * Registers the behaviour-tree types, the two Lua task classes, their module entries and the
 * shared Lua variables with a Lua state. BindLuaTasks goes from the base types to the classes
 * built on them, and then to LuaPtrs, which is placed inside the task classes' own tables. Small
 * free function templates stand between the binding and members that come from class templates;
 * most of the getters return copies, so scripts change a task by assigning a property, not by
 * editing what they read.
 */
#include "bridge/lua_task_lua.h"

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_task.h"
#include "bridge/shared_lua_variable.h"
#include "platform/engine/objects/behavior_tree.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using behavior::Task;
using behavior::TaskDriver;
using behavior::TaskStatus;

const std::shared_ptr<Task>& DriverTask(TaskDriver* d) { return d->task(); }

// An untyped value from Lua: nil is nothing, tables and functions their handles, anything
// else the value itself (which the variables refuse).
std::any Untyped(const luart::LuaValue& v) {
  switch (v.type()) {
    case LUA_TNIL: return {};
    case LUA_TFUNCTION: return std::any(v.AsFunction());
    case LUA_TTABLE: return std::any(v.AsTable());
    default: return std::any(v);
  }
}

template <class V>
luart::LuaValue GetUntyped(V* variable) {
  return luart::LuaValue(variable->mValue);
}
// Takes any Lua value and leaves the type check to the variable, whereas the Value property takes
// a handle of the variable's own type.
template <class V>
void SetUntyped(V* variable, luart::LuaValue value) {
  variable->SetValue(Untyped(value));
}
// Members declared in the class templates are reached through these (the binding knows the
// registered classes only).
template <class V>
auto ValueOf(V* variable) {
  return variable->Value();
}
template <class V, class H>
void SetValueOf(V* variable, H value) {
  variable->SetValueHandle(value);
}
template <class V>
std::string TextOf(V* variable) {
  return variable->ToString();
}
template <class T>
std::string ScriptPathOf(T* task) {
  return task->ScriptPath;
}
template <class T>
void SetScriptPath(T* task, std::string path) {
  task->ScriptPath = std::move(path);
}
// The vector is copied but its elements still point to the same variables. A script can therefore
// change a variable through the result, but adding or removing one takes effect only when the list
// is assigned back.
template <class T>
std::vector<std::shared_ptr<behavior::SharedVariable>> ArgumentsOf(T* task) {
  return task->sharedArguments;
}
template <class T>
void SetArguments(T* task, std::vector<std::shared_ptr<behavior::SharedVariable>> arguments) {
  task->sharedArguments = std::move(arguments);
}

// Copies the map, so a script cannot add or drop cache entries through it; the LuaPtrs behind the
// entries are the shared ones. Each read costs a copy of the whole map.
template <class T>
LuaModuleCache TablesOf() {
  return T::tables();
}

template <class T, class Base>
void BindTask(luart::Module& globals, const char* name) {
  globals.Class<T, Base>(name)
      .template Constructor<luart::Ctor<>>()
      .template Property<&ScriptPathOf<T>, &SetScriptPath<T>>("ScriptPath")
      .template Property<&ArgumentsOf<T>, &SetArguments<T>>("sharedArguments")
      .template StaticProperty<&TablesOf<T>>("tables");
}

// Property takes its getter as a template argument, so the slot index has to be one too: this
// makes one getter for each callback.
template <int I>
luart::LuaFunction FunctionOf(LuaPtrs* entry) {
  return entry->functions[I];
}
luart::LuaFunction GizmosOf(LuaPtrs* entry) { return entry->OnDrawGizmos_lua; }

// Both task classes' module entries are one C++ type: one class, reachable as
// LuaAction.LuaPtrs and LuaConditional.LuaPtrs. Read-only: luatable, then the module's
// functions as OnAwake_lua ... OnUpdate_lua (nil where the module has none) and
// OnDrawGizmos_lua (always nil).
void BindLuaPtrs(luart::LuaState& state) {
  auto ptrs = luart::Module(state, "LuaAction").Class<LuaPtrs>("LuaPtrs");
  ptrs.Property<&LuaPtrs::luatable>("luatable");
  // Expands to one Property call per callback: I = 0 registers OnAwake_lua and I = 18 registers
  // OnUpdate_lua. The temporary string lives until its call returns, so c_str() stays valid
  // throughout it.
  [&]<int... I>(std::integer_sequence<int, I...>) {
    (ptrs.template Property<&FunctionOf<I>>((std::string(kLuaTaskCallbackNames[I]) + "_lua").c_str()), ...);
  }(std::make_integer_sequence<int, kLuaTaskCallbackCount>());
  ptrs.Property<&GizmosOf>("OnDrawGizmos_lua");
  lua_State* L = state.L();
  // Copies the class from one table to the other. With LuaConditional, LuaAction and the key twice
  // on the stack, rawget at -3 swaps the upper key for LuaAction's value, and rawset at -4 stores
  // it under the lower key in LuaConditional. Raw access keeps the class tables' metamethods out
  // of it.
  lua_getglobal(L, "LuaConditional");
  lua_getglobal(L, "LuaAction");
  lua_pushliteral(L, "LuaPtrs");
  lua_pushliteral(L, "LuaPtrs");
  lua_rawget(L, -3);
  lua_rawset(L, -4);
  lua_pop(L, 2);
}

// H is the handle type V holds. The second constructor takes one, so a script can create the
// variable with its value already set.
template <class V, class H>
void BindSharedVariable(luart::Module& globals, const char* name) {
  globals.Class<V, behavior::SharedVariable>(name)
      .template Constructor<luart::Ctor<>, luart::Ctor<H>>()
      .template Property<&ValueOf<V>, &SetValueOf<V, H>>("Value")
      .template Method<&GetUntyped<V>>("GetValue")
      .template Method<&SetUntyped<V>>("SetValue")
      .template Method<&TextOf<V>>("ToString");
}

}  // namespace

void BindLuaTasks(luart::LuaState& state) {
  luart::Module runtime(state, "BehaviorTree");
  // These are the values a module's OnUpdate returns; StatusFromResult accepts whole numbers from
  // Inactive to Running.
  runtime.Enum<TaskStatus>("TaskStatus")
      .Value("Inactive", TaskStatus::Inactive)
      .Value("Failure", TaskStatus::Failure)
      .Value("Success", TaskStatus::Success)
      .Value("Running", TaskStatus::Running);
  runtime.Class<Task>("Task")
      .Property<&Task::gameObject, &Task::set_gameObject>("gameObject")
      .Property<&Task::transform, &Task::set_transform>("transform");
  runtime.Class<behavior::Action, Task>("Action");
  runtime.Class<behavior::Conditional, Task>("Conditional");
  runtime.Class<behavior::SharedVariable>("SharedVariable");
  // Lets a script step a task by hand. The constructor takes a shared_ptr, which also meets the
  // ownership that LuaTask::self() demands.
  runtime.Class<TaskDriver>("TaskDriver")
      .Constructor<luart::Ctor<std::shared_ptr<Task>>>()
      .Method<&TaskDriver::Awake>("Awake")
      .Method<&TaskDriver::Tick>("Tick")
      .Method<&TaskDriver::LateTick>("LateTick")
      .Method<&TaskDriver::FixedTick>("FixedTick")
      .Method<&TaskDriver::Pause>("Pause")
      .Method<&TaskDriver::Complete>("Complete")
      .Method<&TaskDriver::Restart>("Restart")
      .Method<&TaskDriver::Reset>("Reset")
      .Property<&TaskDriver::status>("status")
      .Property<&TaskDriver::running>("running")
      .Property<&DriverTask>("task");

  luart::Module globals(state, "");
  BindTask<LuaAction, behavior::Action>(globals, "LuaAction");
  BindTask<LuaConditional, behavior::Conditional>(globals, "LuaConditional");
  // Must follow both BindTask calls: it reads the LuaAction and LuaConditional globals and writes
  // into them as tables.
  BindLuaPtrs(state);
  BindSharedVariable<SharedLuaFunction, luart::LuaFunction>(globals, "SharedLuaFunction");
  BindSharedVariable<SharedLuaTable, luart::LuaTable>(globals, "SharedLuaTable");
}

}  // namespace AppFramework
