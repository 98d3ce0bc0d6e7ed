/*
 * Checks what scripts see of the bound C++ classes by running Lua source and comparing the outcome
 * with the C++ side. In the fixture tests AddHost gives a LuaManager with a bound state, DoString
 * changes something there, Eval reads an expression back as text, and ErrorOf gives the message of
 * a statement that must fail. AppConst is static and shared by both sides, so a write from one is
 * looked for on the other. The last test needs no host: it binds a bare state and walks the
 * binder's own table.
 */
#include "core/lua_binder.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lua_host_support.h"
#include "platform/engine/ui/rect_transform.h"
#include "ui/ui_rect_accessors.h"

using AppFramework::AppConst;
using AppFramework::LuaManager;
using AppFramework::MyLuaBinder;
using AppFramework::NewLuaBinder;
using lua_host_test::LuaHostTest;

namespace {

TEST_F(LuaHostTest, NewLuaBinderMakesTheProjectsBinderCurrentAndTheNewestWins) {
  MyLuaBinder* first = NewLuaBinder::binder();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(luart::LuaBinder::Current(), first);
  LuaManager* host = AddHost();
  engine_.CreateGameObject("Boot2")->AddComponent<NewLuaBinder>();
  EXPECT_NE(NewLuaBinder::binder(), nullptr);
  EXPECT_EQ(luart::LuaBinder::Current(), NewLuaBinder::binder());
  // The state bound by the first binder is unaffected, and a new state binds the same way.
  EXPECT_EQ(Eval(host, "type(AppFramework.Util.md5)"), "function");
  luart::LuaState other;
  luart::LuaBinder::Current()->Bind(other);
  EXPECT_EQ(*other.DoString("return type(AppFramework.Util.md5)")[0].AsString(), "function");
}

// ---- AppConst ----

TEST_F(LuaHostTest, EveryAppConstMemberReadsAndWritesFromLua) {
  LuaManager* host = AddHost();
  // The field before is the text Eval should give at the start; value is Lua source pasted into an
  // assignment, which is why strings carry their own quotes.
  struct Case {
    const char* member;
    const char* before;
    const char* value;
  } cases[] = {
      {"DebugMode", "true", "false"},          {"IsOpenUpdate", "false", "true"},
      {"LuaByteCode", "false", "true"},        {"PbxorKey", AppConst::kDefaultPbxorKey, "'abcdef'"},
      {"AppName", "AppFramework", "'Other'"},  {"ExtName", ".ab.bytes", "'.x'"},
      {"AssetDir", "StreamingAssets", "'A'"},  {"Dependence_file", "StreamingAssets.bytes", "'d'"},
      {"LuaTempDir", "Lua/", "'T/'"},          {"ConfName", "config.json", "'c.json'"},
      {"LuaPath", "lua", "'scripts'"},         {"PbPath", "pb", "'proto'"},
      {"ResPath", "res", "'r'"},               {"DebugLuaDir", "nil", "'/d/lua/'"},
      {"DebugPbDir", "nil", "'/d/pb/'"},       {"DebugResDir", "nil", "'/d/res/'"},
      {"agent_name", "nil", "'agent'"},
  };
  // Each default is read only after the earlier rows were written, so a write that leaked into
  // another member would show: AssetDir becomes A, yet Dependence_file must still read
  // StreamingAssets.bytes. The defaults must be in place when the test starts.
  for (const Case& c : cases) {
    std::string member = std::string("AppFramework.AppConst.") + c.member;
    EXPECT_EQ(Eval(host, member), c.before) << c.member;
    host->state()->DoString(member + " = " + c.value);
    std::string expected = c.value;
    // Strips the Lua quotes: 'abcdef' with its quotes is 8 characters, so substr(1, 6) leaves
    // abcdef, while false is left as it is.
    if (expected.front() == '\'') expected = expected.substr(1, expected.size() - 2);
    EXPECT_EQ(Eval(host, member), expected) << c.member;
  }
  EXPECT_FALSE(AppConst::DebugMode);
  EXPECT_EQ(AppConst::PbxorKey, "abcdef");
  EXPECT_EQ(AppConst::DebugLuaDir, "/d/lua/");
  host->state()->DoString("AppFramework.AppConst.agent_name = nil");
  EXPECT_EQ(AppConst::agent_name, std::nullopt);
}

TEST_F(LuaHostTest, AppConstMapsAndFrameworkRoot) {
  LuaManager* host = AddHost();
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.path2md5_Map"), "nil");
  host->state()->DoString("AppFramework.AppConst.path2md5_Map = { ['lua/Main.lua.bytes'] = 'abc' }");
  ASSERT_NE(AppConst::path2md5_Map, nullptr);
  EXPECT_EQ(AppConst::path2md5_Map->at("lua/Main.lua.bytes"), "abc");
  AppConst::md52path_Map = std::make_shared<AppConst::NameMap>(AppConst::NameMap{{"abc", "lua/Main.lua.bytes"}});
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.md52path_Map.abc"), "lua/Main.lua.bytes");
  host->state()->DoString("AppFramework.AppConst.md52path_Map = nil");
  EXPECT_EQ(AppConst::md52path_Map, nullptr);
  // The number 1 is no string, so the whole table is refused; the map from above with its single
  // entry stays in place.
  EXPECT_EQ(ErrorOf(host, "AppFramework.AppConst.path2md5_Map = { a = 1 }"),
            "bad table entry (string keys and string values expected)");
  EXPECT_EQ(AppConst::path2md5_Map->size(), 1u);  // unchanged

  EXPECT_EQ(Eval(host, "AppFramework.AppConst.FrameworkRoot"), engine::Device::Current().dataPath() + "/AppFramework");
  // FrameworkRoot follows AppName when it is read: the same expression now ends in /Renamed.
  host->state()->DoString("AppFramework.AppConst.AppName = 'Renamed'");
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.FrameworkRoot"), engine::Device::Current().dataPath() + "/Renamed");
  EXPECT_EQ(ErrorOf(host, "AppFramework.AppConst.FrameworkRoot = 'x'"),
            "property AppFramework.AppConst.FrameworkRoot is read-only");
  EXPECT_EQ(ErrorOf(host, "AppFramework.AppConst.DebugMode = 'yes'").find("invalid value for property DebugMode"), 0u);
  EXPECT_TRUE(AppConst::DebugMode);
}

// The name maps reach Lua as live views of the host's maps: reads, writes, length and pairs
// all act on the very map the host uses, and reading the property copies nothing.
TEST_F(LuaHostTest, AppConstMapsAreTheHostsLiveMaps) {
  LuaManager* host = AddHost();
  AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>(AppConst::NameMap{{"a.txt", "1"}, {"b.txt", "2"}});
  // A second reference to the same map, kept so that later checks can tell a change in place from
  // a replacement.
  auto map = AppConst::path2md5_Map;
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.path2md5_Map['a.txt']"), "1");
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.path2md5_Map['none']"), "nil");
  EXPECT_EQ(Eval(host, "#AppFramework.AppConst.path2md5_Map"), "2");
  // Assigning nil removes the key, as in a plain table: a.txt and b.txt become b.txt and c.txt.
  host->state()->DoString("local m = AppFramework.AppConst.path2md5_Map; m['c.txt'] = '3'; m['a.txt'] = nil");
  EXPECT_EQ(AppConst::path2md5_Map, map) << "changed in place, not replaced";
  EXPECT_EQ(*map, (AppConst::NameMap{{"b.txt", "2"}, {"c.txt", "3"}}));
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.path2md5_Map == AppFramework.AppConst.path2md5_Map"), "true");
  // pairs walks every entry; removing entries during the walk is allowed.
  EXPECT_EQ(*host->state()->DoString(R"(
    local m, keys = AppFramework.AppConst.path2md5_Map, {}
    for k, v in pairs(m) do keys[#keys + 1] = k .. '=' .. v; m[k] = nil end
    table.sort(keys)
    return table.concat(keys, ',') .. ' left ' .. #m)")[0].AsString(), "b.txt=2,c.txt=3 left 0");
  EXPECT_TRUE(map->empty());
  // The host's changes show at once.
  (*map)["d.txt"] = "4";
  EXPECT_EQ(Eval(host, "AppFramework.AppConst.path2md5_Map['d.txt']"), "4");
  // Assigning a view of the other map shares it.
  host->state()->DoString("AppFramework.AppConst.md52path_Map = AppFramework.AppConst.path2md5_Map");
  EXPECT_EQ(AppConst::md52path_Map, map);
  // A number is refused here instead of being turned into a string, so 5 does not enter the map.
  EXPECT_EQ(ErrorOf(host, "AppFramework.AppConst.path2md5_Map['e'] = 5"),
            "invalid value for a name map entry: string expected, got number");
  EXPECT_EQ(ErrorOf(host, "AppFramework.AppConst.path2md5_Map = 5"),
            "invalid value for property path2md5_Map: table of strings expected, got number");
}

// ---- LuaManager from Lua ----

TEST_F(LuaHostTest, LuaManagerFromLua) {
  auto dir = UseDebugFolder();
  // Two results, so that the calls below show whether all of them come back.
  lua_host_test::WriteFile(dir / "Pair.lua", "return 'a', 'b'");
  LuaManager* host = AddHost();
  host->state()->DoString(R"(
    mgr = AppFramework.LuaManager.Instanse
    mgr:InitStart()
    function add(a, b) return a + b end
    function nothing() end
  )");
  // If the two were not equal the expression would give false, so one check covers both the
  // identity and the object's name.
  EXPECT_EQ(Eval(host, "mgr == AppFramework.LuaManager.Instanse and mgr.gameObject.name"), "GameManager");
  EXPECT_EQ(Eval(host, "table.concat(mgr:DoFile('Pair'), ',')"), "a,b");
  // Results come back in a table, hence the index. A function that returns nothing and one that
  // does not exist both give nil, so a script cannot tell these apart by the result.
  EXPECT_EQ(Eval(host, "mgr:CallFunction('add', 2, 3)[1]"), "5");
  EXPECT_EQ(Eval(host, "mgr:CallFunction('nothing')"), "nil");
  EXPECT_EQ(Eval(host, "mgr:CallFunction('missing', 1)"), "nil");
  EXPECT_EQ(Eval(host, "mgr:CallFunction('require', 'Pair')[1]"), "a");
  EXPECT_NO_THROW(host->state()->DoString("mgr:LuaGC()"));
  EXPECT_EQ(ErrorOf(host, "mgr:CallFunction(42)"), "invalid arguments to method: AppFramework.LuaManager.CallFunction");
  // Called with a dot and nil in place of the manager: the missing receiver is refused like a
  // wrong argument type.
  EXPECT_EQ(ErrorOf(host, "AppFramework.LuaManager.CallFunction(nil, 'add')"),
            "invalid arguments to method: AppFramework.LuaManager.CallFunction");
  // Level 0 stops error from putting a position in front, so the message arrives unchanged through
  // CallFunction.
  EXPECT_EQ(ErrorOf(host, "mgr:CallFunction('error', 'from inside', 0)"), "from inside");
  EXPECT_EQ(ErrorOf(host, "mgr:DoFile('Nope')"),
            "cannot open Nope: No such file or directory\n\tno file '" + dir.string() + "/Nope.lua'");
}

// ---- engine basics ----

TEST_F(LuaHostTest, EngineObjectsFromLuaAndIndexOnADestroyedOne) {
  LuaManager* host = AddHost();
  // The child is attached before the parent moves, so it moves along and its own position.y reads
  // 2.
  host->state()->DoString(R"(
    go = engine.GameObject.New("Thing")
    child = engine.GameObject.New("Child")
    child.transform:SetParent(go.transform)
    go.transform.localPosition = engine.Vector3.New(1, 2, 3)
    engine.Debug.Log("made " .. tostring(go.transform.childCount))
  )");
  EXPECT_EQ(Eval(host, "go.transform:Find('Child').gameObject == child"), "true");
  EXPECT_EQ(Eval(host, "child.transform.position.y"), "2");
  EXPECT_EQ(Eval(host, "engine.GameObject.Find('Thing') == go"), "true");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "made 1"));
  // Destroying the parent takes the child with it. The Lua variable child still holds a value, but
  // IsNull and indexing treat it as nil.
  host->state()->DoString("engine.Object.DestroyImmediate(go)");
  EXPECT_EQ(Eval(host, "IsNull(child)"), "true");
  EXPECT_EQ(ErrorOf(host, "return child.name"), "attempt to index name on a nil value");
  EXPECT_EQ(ErrorOf(host, "child.transform:SetParent(nil)"), "attempt to index transform on a nil value");
}

// ---- UiRectAccessors ----

TEST_F(LuaHostTest, UiRectAccessorsSetAndGetThroughTheRectangle) {
  LuaManager* host = AddHost();
  auto* rect = host_object_->AddComponent<engine::RectTransform>();
  lua_State* L = host->state()->L();
  // lua_setglobal pops what Push left, so the stack ends as it was.
  luart::Push(L, rect);
  lua_setglobal(L, "rect");
  host->state()->DoString(R"(
    rect:setAnchoredPosition(10.5, -4)
    rect:setSizeDelta(320, 48)
    rect:setPivot(0, 1)
  )");
  EXPECT_EQ(Eval(host, "rect:getAnchoredPositionX() .. ',' .. rect:getAnchoredPositionY()"), "10.5,-4");
  EXPECT_EQ(Eval(host, "rect:getSizeDeltaX() .. ',' .. rect:getSizeDeltaY()"), "320,48");
  EXPECT_EQ(Eval(host, "rect:getPivotX() .. ',' .. rect:getPivotY()"), "0,1");
  EXPECT_EQ(Eval(host, "rect.sizeDelta.x"), "320");
  EXPECT_EQ(Eval(host, "rect.gameObject:GetComponent('RectTransform') == rect"),
            "true");
  EXPECT_EQ(rect->sizeDelta().x, 320.0f);
  // In C++ the accessor takes the rectangle as its argument; in Lua the colon supplies it.
  EXPECT_EQ(AppFramework::UiRectAccessors::getAnchoredPositionX(*rect), 10.5f);
  // With a dot call the receiver is whatever the script passes; a GameObject is refused although
  // the rectangle sits on it.
  EXPECT_EQ(ErrorOf(host, "rect.setPivot(rect.gameObject, 1, 2)"),
            "invalid arguments to method: engine.RectTransform.setPivot");
  EXPECT_EQ(ErrorOf(host, "rect:setSizeDelta(1)"), "invalid arguments to method: engine.RectTransform.setSizeDelta");
}

}  // namespace

namespace {

// Every row of the binder's table lands its classes in the module it names.
TEST(MyLuaBinderTable, EveryRowFillsTheModuleItNames) {
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(MyLuaBinder::Bindings().empty());
  luart::LuaState state;
  MyLuaBinder().Bind(state);
  for (const AppFramework::LuaBindingRow& row : MyLuaBinder::Bindings()) {
    std::string module = row.module;
    EXPECT_EQ(*state.DoString("return type(" + module + ")")[0].AsString(), "table") << module;
    // next gives nil for an empty table, so a module that was created but got no classes is
    // reported as empty.
    EXPECT_EQ(*state.DoString("return next(" + module + ") ~= nil and 'filled' or 'empty'")[0].AsString(), "filled")
        << module;
  }
}

}  // namespace
