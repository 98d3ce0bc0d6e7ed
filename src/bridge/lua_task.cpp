/*
 * Runs behaviour-tree tasks whose callbacks are functions of a Lua module. OnAwake gets the
 * module's entry from LoadModule, which either reuses the class's cache or has Fill run require
 * through the host call, and copies the entry's handles into the task. From then on each callback
 * goes through Ready, which tests the handle, and Forward, which calls it with the task first;
 * OnUpdate calls Lua itself because it needs the result, which StatusFromResult checks. Load
 * errors end in the log, while errors thrown by a callback pass on to the caller.
 */
#include "bridge/lua_task.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "bridge/lua_host_call.h"
#include "platform/engine/base/log.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"
#include "platform/lua/exception.h"
#include "platform/lua/stack.h"

namespace AppFramework {

// Indexed by LuaTaskCallback, so the order must match the enum: entry 0 is kOnAwake and entry 18
// is kOnUpdate. A name out of place would bind a module function to the wrong callback.
const std::array<const char*, kLuaTaskCallbackCount> kLuaTaskCallbackNames = {
    "OnAwake",    "OnBehaviorComplete", "OnBehaviorRestart", "OnCollisionEnter", "OnCollisionEnter2D",
    "OnCollisionExit", "OnCollisionExit2D", "OnControllerColliderHit", "OnEnd", "OnFixedUpdate",
    "OnLateUpdate", "OnPause", "OnReset", "OnStart", "OnTriggerEnter", "OnTriggerEnter2D",
    "OnTriggerExit", "OnTriggerExit2D", "OnUpdate"};

namespace lua_task_detail {
namespace {

std::string Describe(const char* class_name, const std::string& path) {
  return std::string(class_name) + " '" + path + "'";
}

// The message of an error, without the traceback for Lua errors (the log line stays one line
// of cause; the traceback follows it).
std::string ErrorText(const std::exception& e) {
  if (const auto* lua = dynamic_cast<const luart::LuaException*>(&e))
    return lua->traceback().empty() ? lua->message() : lua->message() + "\n" + lua->traceback();
  return e.what();
}

void Fill(LuaPtrs& entry, const std::string& path) {
  // Throws when no host is installed or require fails; LoadModule catches both.
  auto results = CallLuaHostFunction("require", {luart::LuaValue(path)});
  // Only the first result counts. No results at all become a default LuaValue, which the table
  // test below then refuses.
  luart::LuaValue first = results && !results->empty() ? (*results)[0] : luart::LuaValue();
  entry.luatable = first.AsTable();
  if (entry.luatable.empty())
    throw std::runtime_error(std::string("require gave a ") + first.type_name() + ", not a table");
  for (int i = 0; i < kLuaTaskCallbackCount; ++i) {
    luart::LuaValue field = entry.luatable.Get<luart::LuaValue>(kLuaTaskCallbackNames[i]);
    // A missing callback leaves its slot empty, which Ready later treats as nothing to do. A field
    // of any other type than a function rejects the whole module, even when earlier slots were
    // filled.
    if (field.IsNil()) continue;
    entry.functions[i] = field.AsFunction();
    if (entry.functions[i].empty())
      throw std::runtime_error(std::string("field ") + kLuaTaskCallbackNames[i] + " is a " + field.type_name() +
                               ", not a function");
  }
}

}  // namespace

// A failed load is not remembered, so the next task that wakes with the same path tries again and
// logs again.
std::shared_ptr<LuaPtrs> LoadModule(LuaModuleCache& cache, const std::string& path, const char* class_name) {
  auto found = cache.find(path);
  if (found != cache.end() && found->second && found->second->luatable.IsAlive()) return found->second;
  auto entry = std::make_shared<LuaPtrs>();
  try {
    Fill(*entry, path);
  } catch (const std::exception& e) {
    // Nothing keeps the handles of a rejected module.
    entry->luatable.Dispose();
    for (luart::LuaFunction& fn : entry->functions) fn.Dispose();
    engine::Log::Error(Describe(class_name, path) + ": cannot load the module: " + ErrorText(e));
    return nullptr;
  }
  // Stored only once Fill has succeeded, so a half-filled entry is never shared. This also
  // replaces an entry whose table handle has died.
  cache[path] = entry;
  return entry;
}

behavior::TaskStatus StatusFromResult(const luart::LuaValue& result, const char* class_name,
                                      const std::string& path) {
  if (std::optional<double> n = result.AsNumber()) {
    double v = *n;
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined. 2.0 becomes Success; 2.5 fails the floor test, -1 and 4 fail the range, and NaN
    // fails because it equals nothing, itself included.
    if (v == std::floor(v) && v >= 0 && v <= static_cast<double>(behavior::TaskStatus::Running))
      return static_cast<behavior::TaskStatus>(static_cast<int>(v));
  }
  std::string shown = result.AsString() ? "'" + *result.AsString() + "'" : result.type_name();
  // A number is shown by its value, so 2.5 is logged as 2.500000.
  if (std::optional<double> n = result.AsNumber()) shown = std::to_string(*n);
  engine::Log::Error(Describe(class_name, path) + ": OnUpdate returned " + shown +
                     ", not a task status; the task fails");
  return behavior::TaskStatus::Failure;
}

void LogDeadCallback(const char* class_name, const std::string& path, LuaTaskCallback which) {
  engine::Log::Warning(Describe(class_name, path) + ": the Lua state of the module has closed; " +
                       kLuaTaskCallbackNames[which] + " and the task's other callbacks do nothing");
}

}  // namespace lua_task_detail

template <class Self, class Base>
LuaModuleCache& LuaTask<Self, Base>::tables() {
  // A static in a template member exists once per instantiation, which is what keeps the caches of
  // the two task classes apart.
  static LuaModuleCache cache;
  return cache;
}

// weak_from_this gives an empty pointer for a task no shared_ptr owns, so the error can name the
// class. The static cast holds because Self derives from this template.
template <class Self, class Base>
std::shared_ptr<Self> LuaTask<Self, Base>::self() {
  std::weak_ptr<behavior::Task> weak = this->weak_from_this();
  std::shared_ptr<behavior::Task> owner = weak.lock();
  if (!owner) throw std::logic_error(std::string(Self::kClassName) + " must be owned by a std::shared_ptr");
  return std::static_pointer_cast<Self>(owner);
}

// An empty handle is a normal case and stays silent; only a handle that was filled and has since
// died is reported. OnAwake clears the flag, so a task woken again can warn again.
template <class Self, class Base>
bool LuaTask<Self, Base>::Ready(LuaTaskCallback which) {
  const luart::LuaFunction& fn = functions_[which];
  if (fn.empty()) return false;
  if (fn.IsAlive()) return true;
  if (!dead_reported_) {
    dead_reported_ = true;
    lua_task_detail::LogDeadCallback(Self::kClassName, ScriptPath, which);
  }
  return false;
}

template <class Self, class Base>
template <class... A>
void LuaTask<Self, Base>::Forward(LuaTaskCallback which, const A&... args) {
  if (!Ready(which)) return;
  // A local copy keeps the handle in place during the call, even if the Lua code wakes this task
  // again and OnAwake overwrites functions_. self() is reached only after Ready, so a task without
  // the function never needs an owner.
  luart::LuaFunction fn = functions_[which];
  fn.Invoke<void>(self(), args...);
}

template <class Self, class Base>
void LuaTask<Self, Base>::OnAwake() {
  // Cleared before anything can fail, so a task woken again with an empty or broken ScriptPath
  // ends up inert instead of keeping the previous module's functions.
  functions_ = {};
  dead_reported_ = false;
  if (ScriptPath.empty()) return;
  std::shared_ptr<LuaPtrs> entry = lua_task_detail::LoadModule(tables(), ScriptPath, Self::kClassName);
  if (!entry) return;
  functions_ = entry->functions;
  // Last, because Forward reads the handles copied just above.
  Forward(kOnAwake);
}

template <class Self, class Base>
behavior::TaskStatus LuaTask<Self, Base>::OnUpdate() {
  // A missing function and a dead handle both give Inactive here; Failure is kept for a function
  // that ran and returned something unusable.
  if (!Ready(kOnUpdate)) return behavior::TaskStatus::Inactive;
  luart::LuaFunction fn = functions_[kOnUpdate];
  luart::LuaValue result = fn.Invoke<luart::LuaValue>(self());
  return lua_task_detail::StatusFromResult(result, Self::kClassName, ScriptPath);
}

template <class Self, class Base>
void LuaTask<Self, Base>::OnStart() { Forward(kOnStart); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnLateUpdate() { Forward(kOnLateUpdate); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnFixedUpdate() { Forward(kOnFixedUpdate); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnEnd() { Forward(kOnEnd); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnPause(bool paused) { Forward(kOnPause, paused); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnBehaviorRestart() { Forward(kOnBehaviorRestart); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnBehaviorComplete() { Forward(kOnBehaviorComplete); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnReset() { Forward(kOnReset); }

// Collision records are passed on as shared pointers, trigger partners as plain collider pointers.
template <class Self, class Base>
void LuaTask<Self, Base>::OnCollisionEnter(const std::shared_ptr<engine::Collision>& c) { Forward(kOnCollisionEnter, c); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnCollisionExit(const std::shared_ptr<engine::Collision>& c) { Forward(kOnCollisionExit, c); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnTriggerEnter(engine::Collider* other) { Forward(kOnTriggerEnter, other); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnTriggerExit(engine::Collider* other) { Forward(kOnTriggerExit, other); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnCollisionEnter2D(const std::shared_ptr<engine::Collision2D>& c) {
  Forward(kOnCollisionEnter2D, c);
}
template <class Self, class Base>
void LuaTask<Self, Base>::OnCollisionExit2D(const std::shared_ptr<engine::Collision2D>& c) {
  Forward(kOnCollisionExit2D, c);
}
template <class Self, class Base>
void LuaTask<Self, Base>::OnTriggerEnter2D(engine::Collider2D* other) { Forward(kOnTriggerEnter2D, other); }
template <class Self, class Base>
void LuaTask<Self, Base>::OnTriggerExit2D(engine::Collider2D* other) { Forward(kOnTriggerExit2D, other); }

// The member bodies live only in this source file, and the header declares these two
// instantiations extern. Another task class needs its own line here, or its callbacks will not
// link.
template class LuaTask<LuaAction, behavior::Action>;
template class LuaTask<LuaConditional, behavior::Conditional>;

}  // namespace AppFramework
