/*
 * Takes the Lua host through its life: waking opens the modules and binds the classes, InitStart
 * adds the search pattern and starts the state, DoFile and CallFunction run scripts, and Close or
 * destroying the object ends it. Waking depends on the platform and the current binder, and
 * InitStart on the constants, so a test sets these up beforehand. An exception during waking ends
 * up in the captured log, while one from a later call reaches the caller. Tests that make several
 * hosts destroy one before adding the next, since Instanse and the current locator are shared.
 */
#include "core/lua_manager.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/lua_task.h"
#include "core/lua_host_support.h"
#include "core/system_classes.h"
#include "platform/engine/objects/behavior_tree.h"
#include "platform/engine/objects/scene_reader.h"
#include "resources/util.h"
#include "ui/no_drawing_ray_cast.h"

using AppFramework::AppConst;
using AppFramework::LuaManager;
using AppFramework::Util;
using engine::LogLevel;
using lua_host_test::LuaHostTest;
using lua_host_test::WriteFile;

namespace {

// ---- wake ----

TEST_F(LuaHostTest, WakeLeavesPreloadsLoadedModulesAndBoundClasses) {
  LuaManager* host = AddHost();
  ASSERT_EQ(LuaManager::Instanse(), host);
  ASSERT_NE(host->state(), nullptr);
  // Opening the modules and binding the classes must leave the Lua stack balanced.
  EXPECT_EQ(host->state()->LuaGetTop(), 0);
  // The two ".core" modules are only registered under package.preload, so their openers run at the
  // first require. The cjson tables are already in package.loaded.
  EXPECT_EQ(Eval(host, "type(package.preload['socket.core'])"), "function");
  EXPECT_EQ(Eval(host, "type(package.preload['mime.core'])"), "function");
  EXPECT_EQ(Eval(host, "type(package.loaded['cjson'])"), "table");
  EXPECT_EQ(Eval(host, "type(package.loaded['cjson.safe'])"), "table");
  // require hands back the stored table itself, and cjson.safe must be a table of its own, not an
  // alias of cjson.
  EXPECT_EQ(Eval(host, "require('cjson') == package.loaded.cjson and require('cjson.safe') ~= require('cjson')"),
            "true");
  // The directly opened modules that set globals (the socket core sets none).
  EXPECT_EQ(Eval(host, "type(pb) .. type(protobuf_c) .. type(struct) .. type(lpeg) .. type(bit)"),
            "tabletabletabletabletable");
  EXPECT_EQ(Eval(host, "type(AppFramework.LuaManager) .. type(AppFramework.AppConst) .. type(AppFramework.Util)"),
            "tabletabletable");
  EXPECT_TRUE(luart::LuaSettings::socket_opened);
  // Nothing is searched yet and the state has not been started.
  EXPECT_TRUE(host->loader()->search_paths().empty());
  EXPECT_FALSE(host->state()->started());
  EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Exception), 0u);
}

TEST_F(LuaHostTest, WakeWithoutBinderFailsAfterOpeningTheModules) {
  { luart::LuaBinder gone; }  // leaves no current binder
  LuaManager* host = AddHost();
  // AddHost does not throw here: the failed wake shows only in the log, and the component stays
  // with a usable state.
  EXPECT_TRUE(log_.Contains(LogLevel::Exception, "no Lua binder exists")) << "wake must fail";
  ASSERT_NE(host->state(), nullptr);
  // cjson present and AppFramework absent show that the modules are opened before the binder is
  // asked for.
  EXPECT_EQ(Eval(host, "type(package.loaded.cjson)"), "table");
  EXPECT_EQ(Eval(host, "AppFramework"), "nil");
}

TEST_F(LuaHostTest, WakeWithOnlyTheRuntimesBinderReportsTheMissingGeneratedBinder) {
  // The newest binder becomes the current one, so this plain one hides the project's binder that
  // the fixture woke on "Boot".
  luart::LuaBinder base;
  AddHost();
  EXPECT_TRUE(log_.Contains(LogLevel::Exception, "Please generate MyLuaBinder files first!"));
}

// ---- the Android bridge ----

TEST_F(LuaHostTest, AndroidOpensLuajAndInitialisesTheJavaBridge) {
  // The fixture's default platform is AndroidPlayer, so no further set-up is needed for the
  // bridge.
  LuaManager* host = AddHost();
  EXPECT_EQ(Eval(host, "type(luaj.callStaticMethod)"), "function");
  EXPECT_TRUE(device::JavaBridge::LuaJavaBridgeReady());
  auto calls = device::JavaBridge::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].class_name, "org.cocos2dx.lib.Cocos2dxLuaJavaBridge");
  EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
}

TEST_F(LuaHostTest, AndroidBridgeFailureIsLoggedAsWarningAndStartUpGoesOn) {
  // The class has to go before AddHost, because the bridge is called during waking.
  device::JavaBridge::RemoveClass(device::JavaBridge::kLuaJavaBridgeClass);
  LuaManager* host = AddHost();
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "java.lang.ClassNotFoundException: org.cocos2dx.lib.Cocos2dxLuaJavaBridge"));
  EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Exception), 0u);
  // The modules after the bridge and the classes are all there.
  EXPECT_EQ(Eval(host, "type(package.preload['mime.core']) .. type(package.loaded['cjson.safe'])"), "functiontable");
  EXPECT_EQ(Eval(host, "type(AppFramework.Util)"), "table");
}

// The platform goes through the constructor because the base class makes its device there; SetUp
// would be too late.
class LuaHostOnDesktopTest : public LuaHostTest {
 protected:
  LuaHostOnDesktopTest() : LuaHostTest(engine::RuntimePlatform::LinuxPlayer) {}
};

TEST_F(LuaHostOnDesktopTest, NoLuajAndNoJavaCallOffAndroid) {
  LuaManager* host = AddHost();
  EXPECT_EQ(Eval(host, "luaj"), "nil");
  // An empty list means that the call is not even attempted, which a mere failure would not show.
  EXPECT_TRUE(device::JavaBridge::Calls().empty());
  EXPECT_FALSE(device::JavaBridge::LuaJavaBridgeReady());
}

// ---- search path ----

TEST_F(LuaHostTest, InitStartSearchPatternForEachCondition) {
  const std::string debug_dir = (root_ / "GameRes" / "lua").string() + "/";
  struct Case {
    const char* name;
    bool debug;
    bool map;
    std::string pattern;
  } cases[] = {
      {"debug, even with a map", true, true, debug_dir + "?.lua"},
      {"name map", false, true, "<data>?"},
      {"no name map", false, false, "<data>lua/?.lua.bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the map left by the case before; otherwise the last case would still take the name
    // map's pattern.
    AppConst::ResetToDefaults();
    AppConst::DebugMode = c.debug;
    AppConst::DebugLuaDir = debug_dir;
    if (c.map) AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>();
    LuaManager* host = AddHost();
    host->InitStart();
    std::string expected = c.pattern;
    // "<data>" is a marker of six characters for Util::DataPath(), so "<data>lua/?.lua.bytes"
    // becomes that path followed by "lua/?.lua.bytes". It is replaced here so that the path is
    // read under the settings of the running case.
    if (expected.rfind("<data>", 0) == 0) expected = Util::DataPath() + expected.substr(6);
    EXPECT_EQ(host->loader()->search_paths(), std::vector<std::string>{expected});
    // The runtime's own start script is not looked up: an empty name map does not stop it.
    EXPECT_TRUE(host->state()->started());
    // Destroys the host at once so that the next case starts without one; the pointer would dangle
    // and is cleared.
    engine::DestroyImmediate(host_object_);
    host_object_ = nullptr;
  }
}

TEST_F(LuaHostTest, InitStartRefusesAFolderThatIsNotAFullPath) {
  // Development mode is on by default, so this relative folder is the one InitStart uses.
  AppConst::DebugLuaDir = "GameRes/lua/";
  LuaManager* host = AddHost();
  try {
    host->InitStart();
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "GameRes/lua/ is not a full path");
  }
  // The check comes before the folder is added, so a refused start leaves no half-made search
  // path.
  EXPECT_TRUE(host->loader()->search_paths().empty());
}

// ---- DoFile and CallFunction ----

TEST_F(LuaHostTest, DoFileReturnsTheChunksResultsOrNothing) {
  auto dir = UseDebugFolder();
  WriteFile(dir / "Two.lua", "return 1, 'two'");
  WriteFile(dir / "None.lua", "x = 1");
  LuaManager* host = AddHost();
  host->InitStart();
  auto two = host->DoFile("Two");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ(*(*two)[1].AsString(), "two");
  // A chunk that returns no values gives nullopt, not an empty list. The name may also carry its
  // extension.
  EXPECT_EQ(host->DoFile("None.lua"), std::nullopt);
}

TEST_F(LuaHostTest, DoFileOfAMissingScriptListsEveryPattern) {
  auto dir = UseDebugFolder();
  LuaManager* host = AddHost();
  host->InitStart();
  try {
    host->DoFile("Nope");
    FAIL() << "no error";
  } catch (const luart::LuaException& e) {
    // The name appears as it was passed, followed by one line for each pattern. There is a single
    // pattern here, and "Nope" in "?.lua" gives Nope.lua.
    EXPECT_EQ(e.message(), "cannot open Nope: No such file or directory\n\tno file '" + dir.string() + "/Nope.lua'");
  }
}

TEST_F(LuaHostTest, CallFunctionMissingNothingAndResults) {
  // InitStart is left out on purpose: a state that has only been woken can already run chunks and
  // functions.
  LuaManager* host = AddHost();
  host->state()->DoString(R"(
    function none() end
    function pair(a, b) return a + b, a .. b end
    function fails() error("bad things", 0) end
  )");
  // A missing function is only a warning and a nullopt, whereas an error raised inside a function
  // is thrown to the caller.
  EXPECT_EQ(host->CallFunction("missing"), std::nullopt);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Lua function missing not exists"));
  EXPECT_EQ(host->CallFunction("none", {1.0}), std::nullopt);  // nothing, not an empty array
  auto r = host->CallFunction("pair", {2.0, 3.0});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].AsNumber(), 5.0);
  // Lua writes the whole numbers 2.0 and 3.0 without a fraction when joining them, hence "23".
  EXPECT_EQ(*(*r)[1].AsString(), "23");
  try {
    host->CallFunction("fails");
    FAIL() << "no error";
  } catch (const luart::LuaException& e) {
    // The level 0 passed to error() keeps Lua from putting the chunk's position in front, so the
    // text can be compared exactly.
    EXPECT_EQ(e.message(), "bad things");
  }
  // The state is still usable after the error.
  EXPECT_EQ((*host->CallFunction("pair", {1.0, 1.0}))[0].AsNumber(), 2.0);
}

// ---- closing ----

TEST_F(LuaHostTest, CloseDisposesTheLocatorOnceAndLaterCallsFail) {
  UseDebugFolder();
  LuaManager* host = AddHost();
  host->InitStart();
  ASSERT_EQ(luart::ScriptLocator::Current(), host->loader());
  host->Close();
  EXPECT_EQ(host->state(), nullptr);
  EXPECT_EQ(host->loader(), nullptr);
  EXPECT_EQ(luart::ScriptLocator::Current(), nullptr);
  host->Close();  // nothing
  // A closed host is a usage error: each of these calls throws logic_error instead of working on
  // the null state.
  EXPECT_THROW(host->DoFile("Main"), std::logic_error);
  EXPECT_THROW(host->CallFunction("f"), std::logic_error);
  EXPECT_THROW(host->LuaGC(), std::logic_error);
  EXPECT_THROW(host->InitStart(), std::logic_error);
  // Close ends the state but not the component, so the host remains the instance until its object
  // is destroyed.
  EXPECT_EQ(LuaManager::Instanse(), host);
}

// Counts how often the state is really closed: a finalizer runs once per lua_close.
int g_closes = 0;
// Lua takes a bare function pointer that cannot capture anything, so the count lives in a global.
int CountClose(lua_State*) {
  ++g_closes;
  return 0;
}
// Needs a host with a live state and sets the count back to zero. newproxy(true) makes a userdata
// with its own metatable, whose __gc Lua honours. The global close_marker keeps it reachable, so
// the finalizer cannot run in an ordinary collection and only fires when the state closes.
void ArmCloseCounter(LuaManager* host) {
  g_closes = 0;
  lua_State* L = host->state()->L();
  lua_pushcfunction(L, &CountClose);
  lua_setglobal(L, "count_close");
  host->state()->DoString("close_marker = newproxy(true); getmetatable(close_marker).__gc = count_close");
}

// Stands in for the game manager, which closes the host when it is destroyed.
class ClosesHostOnDestroy : public engine::Component {
 protected:
  void OnDestroy() override {
    // The instance is null once the host has been destroyed, so the order in which the components
    // go does not matter here.
    if (LuaManager* host = LuaManager::Instanse()) host->Close();
  }
};

TEST_F(LuaHostTest, DestroyingGameManagerClosesTheStateOnce) {
  // In the second pass both the other component and the host's own destruction ask for the close;
  // the count must still be one.
  for (bool closer_first : {false, true}) {
    SCOPED_TRACE(closer_first ? "closed by the game manager first" : "closed by the host itself");
    host_object_ = engine_.CreateGameObject("GameManager");
    // This component has to be added before the host, which is why AddHost is not used.
    if (closer_first) host_object_->AddComponent<ClosesHostOnDestroy>();
    LuaManager* host = host_object_->AddComponent<LuaManager>();
    ArmCloseCounter(host);
    engine::Destroy(host_object_);
    // Destroy only marks the object; it is removed during the next frame, so the checks need this
    // step.
    engine_.Step(0.02f);
    host_object_ = nullptr;
    EXPECT_EQ(g_closes, 1);
    EXPECT_EQ(LuaManager::Instanse(), nullptr);
    EXPECT_EQ(luart::ScriptLocator::Current(), nullptr);
    EXPECT_EQ(log_.Count(LogLevel::Error) + log_.Count(LogLevel::Exception), 0u);
  }
}

TEST_F(LuaHostTest, AScriptMayCloseTheHostItRunsOn) {
  LuaManager* host = AddHost();
  ArmCloseCounter(host);
  // The chunk is still running on the state it closes. When DoString returns, the host has let go
  // of the state and the finalizer has run exactly once.
  host->state()->DoString("AppFramework.LuaManager.Instanse:Close()");
  EXPECT_EQ(host->state(), nullptr);
  EXPECT_EQ(g_closes, 1);
}

// ---- what the host wires up for the folders below it ----

// The bridge's behaviour-tree tasks run the scripts' require through the call the host installs
// (bridge/lua_host_call.h); the call goes with the host.
TEST_F(LuaHostTest, BridgeTasksRequireThroughTheHostAndStopWithIt) {
  WriteFile(UseDebugFolder() / "bt" / "runs.lua", "return { OnUpdate = function() return 3 end }");
  LuaManager* host = AddHost();
  host->InitStart();
  auto task = std::make_shared<AppFramework::LuaAction>();
  task->ScriptPath = "bt.runs";
  behavior::TaskDriver driver(task);
  // The number 3 returned by the script's OnUpdate arrives as TaskStatus::Running.
  EXPECT_EQ(driver.Tick(), behavior::TaskStatus::Running);

  engine::DestroyImmediate(host_object_);
  host_object_ = nullptr;
  auto orphan = std::make_shared<AppFramework::LuaAction>();
  // A different script than before, so the result cannot come from anything kept for "bt.runs".
  orphan->ScriptPath = "bt.other";
  behavior::TaskDriver orphan_driver(orphan);
  // Without a host the task does not throw: it reports Inactive and logs an error.
  EXPECT_EQ(orphan_driver.Tick(), behavior::TaskStatus::Inactive);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no Lua host is running"));
  // The tables are static and would otherwise outlast this test and the state they came from.
  AppFramework::LuaAction::tables().clear();
}

// A task's OnUpdate that closes the host: the tick fails saying so, whether the runtime ticks
// natively or a script ticks the task.
TEST_F(LuaHostTest, ATaskUpdateThatClosesTheHostFailsTheTickSayingSo) {
  WriteFile(UseDebugFolder() / "bt" / "closes.lua",
            "return { OnUpdate = function() AppFramework.LuaManager.Instanse:Close() return 3 end }");
  for (bool from_lua : {false, true}) {
    SCOPED_TRACE(from_lua ? "ticked by a script" : "ticked natively");
    host_object_ = engine_.CreateGameObject("GameManager");
    LuaManager* host = host_object_->AddComponent<LuaManager>();
    host->InitStart();
    // If nothing is thrown, this text stays and makes the comparison below fail readably.
    std::string message = "no error";
    try {
      if (from_lua) {
        // Here the failure starts in a tick nested inside another chunk and must still leave the
        // outer DoString with the same message.
        host->state()->DoString(
            "local t = LuaAction.New() t.ScriptPath = 'bt.closes' BehaviorTree.TaskDriver.New(t):Tick()");
      } else {
        auto task = std::make_shared<AppFramework::LuaAction>();
        task->ScriptPath = "bt.closes";
        behavior::TaskDriver driver(task);
        driver.Tick();
      }
    } catch (const luart::LuaException& e) {
      message = e.message();
    }
    EXPECT_EQ(message, "the Lua state was closed during the call");
    // The host object still exists at this point, so the pointer may be read; it is invalid after
    // the next line.
    EXPECT_EQ(host->state(), nullptr);
    engine::DestroyImmediate(host_object_);
    host_object_ = nullptr;
    // Both passes use the same script path, so the second must not find a table from the first
    // one's closed state.
    AppFramework::LuaAction::tables().clear();
  }
}

// setEatTouch (src/bridge) adds the UI's raycast graphic (src/ui) by its registered name.
TEST_F(LuaHostTest, SetEatTouchAddsTheUisRaycastGraphicFromTheSystemRegistry) {
  // Must come before setEatTouch runs, which can only add the graphic if its name is registered.
  AppFramework::RegisterSystemComponents(engine::ComponentRegistry::Instance());
  LuaManager* host = AddHost();
  engine::GameObject* cover = engine_.CreateGameObject("cover");
  host->state()->DoString("engine.GameObject.Find('cover'):setEatTouch(false)");
  auto* graphic = cover->GetComponent<AppFramework::NoDrawingRayCast>();
  ASSERT_NE(graphic, nullptr);
  // The argument false is carried over to the graphic's raycast flag.
  EXPECT_FALSE(graphic->raycastTarget());
}

// ---- frames ----

TEST_F(LuaHostTest, TheLooperDrivesTheScriptsFrameEvents) {
  UseDebugFolder();
  LuaManager* host = AddHost();
  host->InitStart();
  host->InitStart();  // a second start attaches no second looper
  host->state()->DoString(R"(
    frames, late, last_dt = 0, 0, nil
    UpdateBeat:Add(function(dt, unscaled) frames = frames + 1; last_dt = unscaled end)
    LateUpdateBeat:Add(function() late = late + 1 end)
  )");
  // Each step fires both events once, so two steps give "2,2,0.25"; a second looper would double
  // the counts. The value 0.25 is exact in binary and prints without rounding.
  engine_.Step(0.25f);
  engine_.Step(0.25f);
  EXPECT_EQ(Eval(host, "frames .. ',' .. late .. ',' .. last_dt"), "2,2,0.25");
}

TEST_F(LuaHostTest, ClearMemoryRunsTheHostsCollectionWhileItHoldsAState) {
  LuaManager* host = AddHost();
  // Setting p to nil leaves the proxy unreachable, but its finalizer runs only when a collection
  // takes place, so the flag shows that ClearMemory really started one.
  host->state()->DoString("collected = false; local p = newproxy(true); getmetatable(p).__gc = function() collected = true end; p = nil");
  Util::ClearMemory();
  EXPECT_EQ(Eval(host, "collected"), "true");
  host->Close();
  // LuaGC throws on a closed host, so ClearMemory has to leave such a host alone.
  EXPECT_NO_THROW(Util::ClearMemory());
}

// ---- the whole road: a script run by the host uses the constants, the utilities and every
// native module ----

std::string DescriptorSet() {
  // The schema is written as text and serialized here, which gives the binary form that the script
  // passes to protobuf_c.register. Field numbers 1 and 2 determine the bytes expected in the main
  // script.
  google::protobuf::FileDescriptorSet set;
  const char* text = R"(
    file {
      name: "demo.proto" package: "demo" syntax: "proto3"
      message_type {
        name: "Item"
        field { name: "id" number: 1 label: LABEL_OPTIONAL type: TYPE_UINT32 json_name: "id" }
        field { name: "name" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "name" }
      }
    })";
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &set));
  return set.SerializeAsString();
}

TEST_F(LuaHostTest, MainScriptUsesConstantsUtilitiesAndNativeModules) {
  auto dir = UseDebugFolder();
  WriteFile(dir / "game" / "config.lua", "return { greeting = 'hi' }");
  // The raw string passes escapes such as "\172\2" to Lua untouched, which reads them as decimal
  // bytes. 300 is 2 * 128 + 44, so its varint is 44 + 128 = 172, then 2. For the message, 8 is
  // field 1 as a varint and 150 encodes as 150, 1; 18 is field 2 with a length, followed by length
  // 1 and "x". In struct, 258 is 1 * 256 + 2, so little-endian gives 2, 1.
  WriteFile(dir / "Main.lua", R"(
    local AppConst, Util = AppFramework.AppConst, AppFramework.Util
    local config = require("game.config")
    local checks = {}
    local function check(name, ok) checks[#checks + 1] = name .. "=" .. tostring(ok) end

    check("appconst", AppConst.DebugMode == true and AppConst.LuaPath == "lua")
    AppConst.agent_name = "lua"
    check("util", Util.md5("") == "d41d8cd98f00b204e9800998ecf8427e" and Util.Uid("item_12_345") == "345")
    local cjson = require("cjson")
    local t = cjson.decode('{"list":[1,2,3],"greeting":"' .. config.greeting .. '"}')
    check("cjson", #t.list == 3 and cjson.encode({ t.greeting }) == '["hi"]')
    check("cjson.safe", require("cjson.safe").decode("{bad") == nil)
    local lpeg = require("lpeg")
    check("lpeg", lpeg.match(lpeg.C(lpeg.R("09") ^ 1), "2024-01") == "2024")
    check("bit", bit.band(0xF0, 0x3C) == 0x30 and bit.lshift(1, 4) == 16)
    local socket = require("socket.core")
    check("socket", type(socket.gettime()) == "number")
    check("mime", require("mime.core").b64("hi") == "aGk=")
    check("struct", struct.pack("<I2", 258) == "\2\1" and struct.unpack(">H", "\1\2") == 258)
    check("pb", pb.encode("uint32", 300) == "\172\2")
    protobuf_c.register(DESCRIPTORS)
    local bytes = protobuf_c.encode("demo.Item", { id = 150, name = "x" })
    check("protobuf_c", bytes == "\8\150\1\18\1x" and protobuf_c.decode("demo.Item", bytes).name == "x")
    return table.concat(checks, " ")
  )");
  LuaManager* host = AddHost();
  lua_State* L = host->state()->L();
  std::string descriptors = DescriptorSet();
  // The length is passed because serialized bytes may contain zeros. The global must exist before
  // DoFile, since Main.lua reads it while running.
  lua_pushlstring(L, descriptors.data(), descriptors.size());
  lua_setglobal(L, "DESCRIPTORS");
  host->InitStart();
  auto results = host->DoFile("Main");
  ASSERT_TRUE(results);
  // Each check adds its name and result in script order, so a mismatch shows which module failed.
  EXPECT_EQ(*(*results)[0].AsString(),
            "appconst=true util=true cjson=true cjson.safe=true lpeg=true bit=true socket=true mime=true "
            "struct=true pb=true protobuf_c=true");
  // The script's assignment must reach the native constant, not just a field in a Lua table.
  EXPECT_EQ(AppConst::agent_name, "lua");
}

}  // namespace
