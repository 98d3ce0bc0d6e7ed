#pragma once
// Behaviour-tree tasks written as Lua modules: LuaAction (an action task) and LuaConditional
// (a conditional task). The two are identical but for their base; each has its own module
// cache.
//
// A task names a Lua module in ScriptPath. When it wakes, the module is loaded with the
// scripts' own `require` (through the Lua host), once per module name and class: the module
// table's functions named after the task callbacks are fetched, in the order of
// kLuaTaskCallbackNames, into a LuaPtrs entry of the class's cache (`tables`), and every task
// of that name copies the entry's handles (sharing them). From then on each runtime callback
// calls the module function of the same name with the task as its first argument (then the
// callback's argument: the paused flag, the collision record, the other collider); a missing
// function does nothing. "OnControllerColliderHit" is fetched like the others, but the
// engine has no character controller, so nothing calls it. OnUpdate returns the status the Lua function returns, a
// member of BehaviorTree.TaskStatus (Inactive 0, Failure 1, Success 2, Running 3); without an
// "OnUpdate" it returns Inactive. A cached entry whose table handle has died (its Lua state
// closed) is loaded again by the next task that wakes with that name.
//
// Faults are contained per task:
//   - an empty ScriptPath gives an inert task (callbacks do nothing, update Inactive);
//   - a module that cannot be loaded (no Lua host, `require` failing, a first result that is
//     not a table, a callback field that is neither nil nor a function) logs one error line
//     and leaves the task inert; the handles taken from a rejected module are released and
//     the cache is left as it was;
//   - a callback whose handle has died (the Lua state closed after the wake) does nothing; the
//     first such call of a task logs a warning;
//   - an update result that is not a valid status (nothing, another type, another number) is
//     Failure, with an error line;
//   - a Lua error inside a callback reaches the runtime as luart::LuaException.
// Tasks must be owned by a std::shared_ptr (they pass themselves to Lua). Main thread only.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/behavior_tree.h"
#include "platform/lua/handles.h"

namespace AppFramework {

// The module functions, in the order they are fetched and stored.
enum LuaTaskCallback : int {
  kOnAwake,
  kOnBehaviorComplete,
  kOnBehaviorRestart,
  kOnCollisionEnter,
  kOnCollisionEnter2D,
  kOnCollisionExit,
  kOnCollisionExit2D,
  kOnControllerColliderHit,
  kOnEnd,
  kOnFixedUpdate,
  kOnLateUpdate,
  kOnPause,
  kOnReset,
  kOnStart,
  kOnTriggerEnter,
  kOnTriggerEnter2D,
  kOnTriggerExit,
  kOnTriggerExit2D,
  kOnUpdate,
  kLuaTaskCallbackCount
};

// "OnAwake", "OnBehaviorComplete", ..., "OnUpdate".
extern const std::array<const char*, kLuaTaskCallbackCount> kLuaTaskCallbackNames;

// One loaded module: its table and its callback functions (empty where the module has none).
// OnDrawGizmos_lua is kept for the layout's sake; it is never filled nor called.
class LuaPtrs {
 public:
  luart::LuaTable luatable;
  std::array<luart::LuaFunction, kLuaTaskCallbackCount> functions;
  luart::LuaFunction OnDrawGizmos_lua;
};

using LuaModuleCache = std::map<std::string, std::shared_ptr<LuaPtrs>>;

namespace lua_task_detail {
// The entry of `path` in the cache, loaded when missing or dead; null (after one error line)
// when the module cannot be loaded.
std::shared_ptr<LuaPtrs> LoadModule(LuaModuleCache& cache, const std::string& path, const char* class_name);
// A status from the first result of OnUpdate: valid statuses as they are, anything else
// Failure with an error line.
behavior::TaskStatus StatusFromResult(const luart::LuaFunction& fn, const char* class_name, const std::string& path);
void LogDeadCallback(const char* class_name, const std::string& path, LuaTaskCallback which);
}  // namespace lua_task_detail

template <class Self, class Base>
class LuaTask : public Base {
 public:
  std::string ScriptPath;
  std::vector<std::shared_ptr<behavior::SharedVariable>> sharedArguments;

  // The class's module cache (lives as long as the process).
  static LuaModuleCache& tables();

  // The handle the task holds for a callback (empty before the wake or without a function).
  const luart::LuaFunction& callback(LuaTaskCallback which) const { return functions_[which]; }

  void OnAwake() override;
  void OnStart() override;
  behavior::TaskStatus OnUpdate() override;
  void OnLateUpdate() override;
  void OnFixedUpdate() override;
  void OnEnd() override;
  void OnPause(bool paused) override;
  void OnBehaviorRestart() override;
  void OnBehaviorComplete() override;
  void OnReset() override;
  void OnCollisionEnter(const std::shared_ptr<engine::Collision>& collision) override;
  void OnCollisionExit(const std::shared_ptr<engine::Collision>& collision) override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;
  void OnCollisionEnter2D(const std::shared_ptr<engine::Collision2D>& collision) override;
  void OnCollisionExit2D(const std::shared_ptr<engine::Collision2D>& collision) override;
  void OnTriggerEnter2D(engine::Collider2D* other) override;
  void OnTriggerExit2D(engine::Collider2D* other) override;

 protected:
  // True when the callback has a live function; a dead one is reported once per task.
  bool Ready(LuaTaskCallback which);
  template <class... A>
  void Forward(LuaTaskCallback which, const A&... args);
  std::shared_ptr<Self> self();

 private:
  std::array<luart::LuaFunction, kLuaTaskCallbackCount> functions_;
  bool dead_reported_ = false;
};

class LuaAction final : public LuaTask<LuaAction, behavior::Action> {
 public:
  static constexpr const char kClassName[] = "LuaAction";
};

class LuaConditional final : public LuaTask<LuaConditional, behavior::Conditional> {
 public:
  static constexpr const char kClassName[] = "LuaConditional";
};

extern template class LuaTask<LuaAction, behavior::Action>;
extern template class LuaTask<LuaConditional, behavior::Conditional>;

}  // namespace AppFramework
