// Behaviour-tree tasks written as Lua modules, and the shared variables holding Lua handles.
#include "bridge/lua_task.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "bridge/shared_lua_variable.h"
#include "bridge/bridge_support.h"
#include "bridge/lua_host_call.h"
#include "platform/engine/objects/behavior_tree.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"

namespace AppFramework {
namespace {

using behavior::TaskDriver;
using behavior::TaskStatus;
using engine::LogLevel;

// The tasks run the scripts' require through the Lua host's call (lua_host_call.h), which the
// test installs as the host does: the global function of the current state, while it is open.
class LuaTaskTest : public lua_test::LuaStateTest {
 protected:
  LuaTaskTest() : LuaStateTest(&bridge_test::BindBridgeClasses) {}
  void SetUp() override {
    LuaStateTest::SetUp();
    // The caches are static and outlive a test. They are emptied before each test as well as after
    // it, or a module name cached by one test would be found by the next with handles into another
    // state.
    LuaAction::tables().clear();
    LuaConditional::tables().clear();
    StartState();
    InstallHostCall();
  }
  void TearDown() override {
    // The host call captures this fixture, so it is taken out first. The caches hold Lua handles
    // and are emptied before the base class runs its own TearDown.
    SetLuaHostCall({});
    LuaAction::tables().clear();
    LuaConditional::tables().clear();
    LuaStateTest::TearDown();
  }

  void InstallHostCall() {
    // The function is looked up by name in state_ on every call, so when a test disposes the state
    // and starts another, the installed call serves the new one. A closed state throws, while a
    // missing function and a call without results both give nullopt.
    SetLuaHostCall([this](std::string_view name, const std::vector<luart::LuaValue>& args)
                       -> std::optional<std::vector<luart::LuaValue>> {
      if (!state_->IsOpen()) throw std::logic_error("no Lua host is running");
      luart::LuaFunction fn = state_->GetFunction(name);
      if (!fn.IsAlive()) return std::nullopt;
      fn.BeginPCall();
      for (const luart::LuaValue& arg : args) fn.Push(arg);
      fn.PCall();
      std::vector<luart::LuaValue> results = fn.Results();
      fn.EndPCall();
      if (results.empty()) return std::nullopt;
      return results;
    });
  }

  // A slash in the name is a folder, where ScriptPath has a dot: Module("bt/recorder", ...) writes
  // bt/recorder.lua under the script folder, and a task reaches it as "bt.recorder".
  void Module(const std::string& name, const std::string& source) {
    lua_test::WriteFile(ScriptFolder() / (name + ".lua"), source);
  }
  std::string Run(const std::string& chunk) {
    auto results = state_->DoString(chunk);
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }
  template <class T>
  std::shared_ptr<T> Task(const std::string& path) {
    auto task = std::make_shared<T>();
    task->ScriptPath = path;
    return task;
  }

};

// Records every callback as "<name>:<argument>", with "self" when the task argument is the
// task that the test names T.
constexpr const char* kRecorder = R"(
  loads = (loads or 0) + 1
  calls = {}
  local M = {}
  local function rec(name) return function(task, arg)
    calls[#calls + 1] = name .. ((task == T) and "" or "!") .. (arg ~= nil and (":" .. tostring(arg)) or "")
  end end
  for _, n in ipairs({"OnAwake", "OnStart", "OnEnd", "OnLateUpdate", "OnFixedUpdate", "OnPause",
                      "OnBehaviorRestart", "OnBehaviorComplete", "OnReset"}) do M[n] = rec(n) end
  local results = { BehaviorTree.TaskStatus.Running, BehaviorTree.TaskStatus.Success }
  local ticks = 0
  function M.OnUpdate(task)
    rec("OnUpdate")(task)
    ticks = ticks + 1
    return results[ticks] or BehaviorTree.TaskStatus.Failure
  end
  return M
)";

// The recorder returns Running, Success and then Failure for every later update, which Lua sees as
// 3, 2 and 1. Its tick counter is a local of the module, so Restart and Reset do not rewind it and
// the third tick fails. The second tick continues a running task and has no OnStart; the third
// begins a new run, with OnStart before its update and OnEnd after it.
TEST_F(LuaTaskTest, CallbacksArriveInTheOrderTheRuntimeDrivesThemWithStatusesMapped) {
  Module("bt/recorder", kRecorder);
  std::string seen = Run(R"(
    T = LuaAction.New()
    T.ScriptPath = "bt.recorder"
    local d = BehaviorTree.TaskDriver.New(T)
    local s = {}
    d:Awake()
    s[#s + 1] = d:Tick()     -- OnStart, OnUpdate: Running
    d:LateTick()
    d:FixedTick()
    d:Pause(true)
    d:Pause(false)
    s[#s + 1] = d:Tick()     -- OnUpdate: Success, then OnEnd
    d:LateTick()             -- not running: nothing
    d:Complete()
    d:Restart()
    d:Reset()
    s[#s + 1] = d:Tick()     -- a new run: OnStart, OnUpdate: Failure, OnEnd
    return table.concat(calls, ",") .. " | " .. table.concat(s, ",")
  )");
  // A callback handed a task other than T would carry a ! after its name, so this exact text
  // checks the task argument as well.
  EXPECT_EQ(seen,
            "OnAwake,OnStart,OnUpdate,OnLateUpdate,OnFixedUpdate,OnPause:true,OnPause:false,OnUpdate,OnEnd,"
            "OnBehaviorComplete,OnBehaviorRestart,OnReset,OnStart,OnUpdate,OnEnd | 3,2,1");
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// The two actions share one cache entry, while the conditional with the same path has its own,
// because each class keeps its own tables(). last records the task that the module was handed and
// shows that shared functions still receive the task being ticked.
TEST_F(LuaTaskTest, OneModulePerNameAndClassSharedByItsTasks) {
  Module("bt/shared", R"(
    loads = (loads or 0) + 1
    seen = {}
    return { OnUpdate = function(task) seen[#seen + 1] = task.ScriptPath .. "/" .. tostring(task == A or task == B)
                                        last = task; return 2 end })");
  auto a = Task<LuaAction>("bt.shared");
  auto b = Task<LuaAction>("bt.shared");
  auto c = Task<LuaConditional>("bt.shared");
  luart::LuaTable globals = state_->GetTable("_G");
  globals.Set("A", a);
  globals.Set("B", b);
  TaskDriver da(a), db(b), dc(c);
  EXPECT_EQ(da.Tick(), TaskStatus::Success);
  EXPECT_EQ(Run("return tostring(last == A)"), "true");
  EXPECT_EQ(db.Tick(), TaskStatus::Success);
  EXPECT_EQ(Run("return tostring(last == B)"), "true");
  EXPECT_EQ(dc.Tick(), TaskStatus::Success);
  // One require: the conditional's own cache entry gets the module require already loaded.
  EXPECT_EQ(Run("return tostring(loads)"), "1");
  ASSERT_EQ(LuaAction::tables().size(), 1u);
  ASSERT_EQ(LuaConditional::tables().size(), 1u);
  EXPECT_NE(LuaAction::tables().at("bt.shared"), LuaConditional::tables().at("bt.shared"));
  EXPECT_TRUE(a->callback(kOnUpdate).Equals(b->callback(kOnUpdate)));
  EXPECT_TRUE(a->callback(kOnUpdate).Equals(c->callback(kOnUpdate)));
  EXPECT_TRUE(a->callback(kOnStart).empty());
  EXPECT_EQ(Run("local n = 0 for k, e in pairs(LuaAction.tables) do n = n + 1 assert(type(e.luatable.OnUpdate) == 'function') end return tostring(n)"), "1");
}

// A cache entry shows scripts its table and each function under the task field's name.
TEST_F(LuaTaskTest, CacheEntriesShowTheirTableAndFunctions) {
  // The names are turned into quoted Lua text such as 'OnStart' from the C++ array itself, so a
  // name added to kLuaTaskCallbackNames is checked here without further change.
  std::string names;
  for (const char* name : kLuaTaskCallbackNames) names += std::string(names.empty() ? "" : ", ") + "'" + name + "'";
  Module("bt/full", "names = {" + names + "} M = {} for _, n in ipairs(names) do M[n] = function() end end return M");
  Module("bt/some", "return { OnStart = function() end }");
  TaskDriver(Task<LuaAction>("bt.full")).Awake();
  TaskDriver(Task<LuaConditional>("bt.some")).Awake();
  // An entry's field is the callback name with _lua added, so OnStart is read as OnStart_lua. A
  // callback that the module lacks reads as nil. Assigning to a field from a script raises an
  // error and leaves the function in place.
  EXPECT_EQ(Run(R"(
    local full, some = LuaAction.tables['bt.full'], LuaConditional.tables['bt.some']
    assert(full.luatable == M)
    for _, n in ipairs(names) do
      assert(full[n .. '_lua'] == M[n], n)
      assert((some[n .. '_lua'] ~= nil) == (n == 'OnStart'), n)
    end
    assert(full.OnDrawGizmos_lua == nil)
    assert(not pcall(function() full.OnUpdate_lua = nil end))
    assert(full.OnUpdate_lua == M.OnUpdate)
    return 'ok')"),
            "ok");
}

TEST_F(LuaTaskTest, PartialModulesAndEmptyPaths) {
  Module("bt/no_update", "return { OnStart = function(task) started = (started or 0) + 1 end }");
  auto partial = Task<LuaAction>("bt.no_update");
  TaskDriver d(partial);
  EXPECT_EQ(d.Tick(), TaskStatus::Inactive);  // no OnUpdate
  EXPECT_EQ(Run("return tostring(started)"), "1");
  EXPECT_EQ(LuaAction::tables().count("bt.no_update"), 1u);  // cached without OnAwake

  // An empty path asks for no module at all: nothing is cached and nothing is logged, unlike a
  // path that cannot be loaded.
  auto inert = Task<LuaConditional>("");
  TaskDriver di(inert);
  di.Pause(true);
  EXPECT_EQ(di.Tick(), TaskStatus::Inactive);
  EXPECT_TRUE(LuaConditional::tables().empty());
  EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Warning), 0u);
}

TEST_F(LuaTaskTest, PauseReceivesTheFlagAsABoolean) {
  // The type is recorded beside the value because the string 'true' would print the same as the
  // boolean.
  Module("bt/pause", "seen = {} return { OnPause = function(task, p) seen[#seen + 1] = type(p) .. '=' .. tostring(p) end }");
  TaskDriver d(Task<LuaAction>("bt.pause"));
  d.Awake();
  d.Pause(true);
  d.Pause(false);
  EXPECT_EQ(Run("return table.concat(seen, ',')"), "boolean=true,boolean=false");
}

TEST_F(LuaTaskTest, ModulesThatCannotLoadLeaveAnInertTaskAndOneLine) {
  Module("bt/number", "return 42");
  // OnAwake is valid here, but one field of the wrong type rejects the whole module.
  Module("bt/bad_field", "return { OnAwake = function() end, OnStart = 'not a function' }");
  Module("bt/broken", "error('boom while loading')");
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {{"bt.missing", "module 'bt.missing' not found"},
               {"bt.number", "require gave a number, not a table"},
               {"bt.bad_field", "field OnStart is a string, not a function"},
               {"bt.broken", "boom while loading"}};
  for (const Case& c : cases) {
    log_.Clear();
    auto task = Task<LuaAction>(c.path);
    TaskDriver d(task);
    EXPECT_EQ(d.Tick(), TaskStatus::Inactive) << c.path;
    // Further callbacks on the same task must stay silent: two ticks and a pause leave one error
    // line in all.
    d.Pause(true);
    d.Tick();
    auto errors = log_.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << c.path;
    EXPECT_NE(errors[0].find(std::string("LuaAction '") + c.path + "': cannot load the module"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    EXPECT_EQ(LuaAction::tables().count(c.path), 0u) << c.path;
  }
}

TEST_F(LuaTaskTest, ARejectedModuleKeepsNoHandle) {
  Module("bt/rejected", "local M = { OnAwake = function() end, OnEnd = 5 } probe = setmetatable({M, M.OnAwake}, {__mode = 'v'}) return M");
  TaskDriver d(Task<LuaAction>("bt.rejected"));
  d.Awake();
  // package.loaded is the strong reference that require keeps. Once it is gone, the weak slots for
  // the module table and its valid OnAwake clear only if neither the cache nor the task holds a
  // handle; d is still alive here, so its task is covered too.
  EXPECT_EQ(Run("package.loaded['bt.rejected'] = nil collectgarbage() collectgarbage() return tostring(probe[1] == nil and probe[2] == nil)"),
            "true");
}

// Each tick takes the next row. No value, a string, 7, 1.5, true and -1 all give Failure with one
// error line each, and the closing 3 is Running, which shows that the bad results did not disable
// the task. The empty row returns nothing, which the message reports as nil.
TEST_F(LuaTaskTest, AnUpdateResultThatIsNotAStatusFails) {
  Module("bt/results", R"(
    local results = { {}, {"Success"}, {7}, {1.5}, {true}, {-1}, {3} }
    local i = 0
    return { OnUpdate = function() i = i + 1 return unpack(results[i]) end })");
  TaskDriver d(Task<LuaAction>("bt.results"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Tick(), TaskStatus::Failure) << i;
  EXPECT_EQ(log_.Count(LogLevel::Error), 6u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "OnUpdate returned nil, not a task status"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "OnUpdate returned 'Success'"));
  EXPECT_EQ(d.Tick(), TaskStatus::Running);
}

TEST_F(LuaTaskTest, ALuaErrorReachesTheRuntimeWithItsMessage) {
  // Level 0 keeps Lua from putting the file and line in front of the message, so both checks can
  // compare the whole text.
  Module("bt/fails", "return { OnStart = function() error('start failed', 0) end }");
  TaskDriver d(Task<LuaAction>("bt.fails"));
  try {
    d.Tick();
    FAIL() << "no error";
  } catch (const luart::LuaException& e) {
    EXPECT_EQ(e.message(), "start failed");
  }
  // Here the error passes from the module through the C++ driver and back out to a Lua pcall, and
  // must arrive there with its text unchanged.
  EXPECT_EQ(Run(R"(local t = LuaConditional.New() t.ScriptPath = "bt.fails"
                   local ok, msg = pcall(function() BehaviorTree.TaskDriver.New(t):Tick() end) return msg)"),
            "start failed");
}

TEST_F(LuaTaskTest, AfterTheStateClosesCallbacksDoNothingAndTheModuleReloads) {
  Module("bt/counter", "loads = (loads or 0) + 1 return { OnUpdate = function() return 3 end, OnEnd = function() end }");
  auto task = Task<LuaAction>("bt.counter");
  TaskDriver d(task);
  EXPECT_EQ(d.Tick(), TaskStatus::Running);
  // The state closes while the task is running. The next tick gives Inactive, and Tick, Pause and
  // Complete together log one warning, not one each.
  state_->Dispose();
  EXPECT_EQ(d.Tick(), TaskStatus::Inactive);
  d.Pause(true);
  d.Complete();
  EXPECT_EQ(log_.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "LuaAction 'bt.counter': the Lua state of the module has closed"));

  // A new state: the dead cache entry is replaced by the next task of that name.
  StartState();
  auto again = Task<LuaAction>("bt.counter");
  TaskDriver d2(again);
  EXPECT_EQ(d2.Tick(), TaskStatus::Running);
  EXPECT_TRUE(LuaAction::tables().at("bt.counter")->luatable.IsAlive());
  // loads is a global of the new state and starts from nothing, so 1 means that the module ran
  // again there, once.
  EXPECT_EQ(Run("return tostring(loads)"), "1");
}

TEST_F(LuaTaskTest, WithoutALuaHostTheTaskIsInert) {
  SetLuaHostCall({});
  TaskDriver d(Task<LuaAction>("bt.anything"));
  EXPECT_EQ(d.Tick(), TaskStatus::Inactive);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no Lua host is running"));
}

TEST_F(LuaTaskTest, TasksReadTheirSharedVariablesAndPlacement) {
  Module("bt/args", R"(return { OnUpdate = function(task)
      local fn, tbl = task.sharedArguments[1].Value, task.sharedArguments[2].Value
      result = fn(tbl.x) .. "@" .. task.gameObject.name
      return BehaviorTree.TaskStatus.Success end })");
  // The shared function gets tbl.x, which is 7, and returns "got 7"; the module appends @ and the
  // game object's name, and the driver's status 2 is Success.
  EXPECT_EQ(Run(R"(
    local a = LuaAction.New()
    a.ScriptPath = "bt.args"
    a.sharedArguments = { SharedLuaFunction.New(function(x) return "got " .. x end), SharedLuaTable.New({ x = 7 }) }
    a.gameObject = engine.GameObject.New("Tree")
    a.transform = a.gameObject.transform
    local status = BehaviorTree.TaskDriver.New(a):Tick()
    return result .. " " .. status .. " " .. tostring(a.transform == a.gameObject.transform))"),
            "got 7@Tree 2 true");
}

TEST_F(LuaTaskTest, SharedVariablesHoldAndRefuseValues) {
  // A refused value must leave the old one in place, so f.Value is still fn after the table was
  // turned down. SetValue and assignment to Value both check the type. Setting nil clears the
  // variable, which then prints as null.
  EXPECT_EQ(Run(R"(
    local out = {}
    local f = SharedLuaFunction.New()
    out[#out + 1] = f:ToString()
    local fn = function() end
    f:SetValue(fn)
    out[#out + 1] = tostring(f.Value == fn and f:GetValue() == fn)
    out[#out + 1] = tostring(f:ToString() == tostring(fn))
    local ok, err = pcall(f.SetValue, f, {})
    out[#out + 1] = err
    out[#out + 1] = tostring(f.Value == fn)
    ok, err = pcall(function() f.Value = {} end)
    out[#out + 1] = tostring(ok)
    f:SetValue(nil)
    out[#out + 1] = f:ToString()
    local t = SharedLuaTable.New({ 1 })
    out[#out + 1] = tostring(t:ToString() == tostring(t.Value))
    ok, err = pcall(t.SetValue, t, 5)
    out[#out + 1] = err
    return table.concat(out, "|"))"),
            "null|true|true|SharedLuaFunction.SetValue: a Lua function expected, got a Lua table|true|false|null|true|"
            "SharedLuaTable.SetValue: a Lua table expected, got a number");
}

TEST_F(LuaTaskTest, AReleasedHandleReadsNullButIsStillTheValue) {
  luart::LuaFunction fn = state_->DoString("return function() end")[0].AsFunction();
  SharedLuaFunction variable(fn);
  EXPECT_NE(variable.ToString().find("function: "), std::string::npos);
  // Disposing fn also ends the copy inside the variable. The variable then holds a handle that is
  // dead but not empty, a state that ToString shows as null, just as it does for a variable with
  // no value.
  fn.Dispose();
  EXPECT_EQ(variable.ToString(), "null");
  std::any value = variable.GetValue();
  const auto* held = std::any_cast<luart::LuaFunction>(&value);
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->empty());
  EXPECT_FALSE(held->IsAlive());
  // The type is checked even for an empty handle, so an empty table is refused, while an any with
  // nothing in it clears the variable.
  EXPECT_THROW(variable.SetValue(std::any(luart::LuaTable())), std::invalid_argument);
  variable.SetValue(std::any());
  EXPECT_TRUE(variable.mValue.empty());
}

TEST_F(LuaTaskTest, ContactsReachTheModuleWithTheirRecords) {
  Module("bt/contacts", R"(
    seen = {}
    local function rec(name) return function(task, arg) seen[#seen + 1] = name .. "=" .. tostring(arg.gameObject and arg.gameObject.name or arg) end end
    local M = {}
    for _, n in ipairs({"OnCollisionEnter", "OnCollisionExit", "OnTriggerEnter", "OnTriggerExit", "OnCollisionEnter2D",
                        "OnCollisionExit2D", "OnTriggerEnter2D", "OnTriggerExit2D"}) do M[n] = rec(n) end
    return M)");
  engine::GameObject* other = engine::CreateGameObject("Other");
  auto* collider = other->AddComponent<engine::BoxCollider>();
  auto* collider2d = other->AddComponent<engine::BoxCollider2D>();
  auto collision = std::make_shared<engine::Collision>();
  // Only the collider is set, yet the module reads the name Other through the record's gameObject,
  // so that has to come from the collider.
  collision->collider = collider;
  auto collision2d = std::make_shared<engine::Collision2D>();
  collision2d->collider = collider2d;
  TaskDriver d(Task<LuaAction>("bt.contacts"));
  // The contacts follow Awake without a Tick, so a task need not be running to receive them.
  d.Awake();
  d.CollisionEnter(collision);
  d.CollisionExit(collision);
  d.TriggerEnter(collider);
  d.TriggerExit(collider);
  d.CollisionEnter2D(collision2d);
  d.CollisionExit2D(collision2d);
  d.TriggerEnter2D(collider2d);
  d.TriggerExit2D(collider2d);
  EXPECT_EQ(Run("return table.concat(seen, ',')"),
            "OnCollisionEnter=Other,OnCollisionExit=Other,OnTriggerEnter=Other,OnTriggerExit=Other,"
            "OnCollisionEnter2D=Other,OnCollisionExit2D=Other,OnTriggerEnter2D=Other,OnTriggerExit2D=Other");
}

}  // namespace
}  // namespace AppFramework
