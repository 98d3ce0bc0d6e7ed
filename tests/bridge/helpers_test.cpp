// The dictionary helpers and the analytics event helper, as scripts use them.
#include <gtest/gtest.h>

#include <string>

#include "bridge/dictionary_ext.h"
#include "bridge/bridge_support.h"
#include "platform/device/analytics_sdk.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// The analytics recorder is reached through static functions and is shared by all tests in the
// process. It is therefore reset both before and after each test, so no events leak in or out.
class HelpersTest : public ::testing::Test {
 protected:
  HelpersTest() {
    bridge_test::BindBridgeClasses(state_);
    device::TalkingDataGA::Reset();
  }
  ~HelpersTest() override { device::TalkingDataGA::Reset(); }

  std::string Run(const std::string& chunk) {
    auto results = state_.DoString(chunk);
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }
  // Returns the message of the Lua error that the chunk must raise. If none comes, ADD_FAILURE
  // marks the test as failed without stopping it, and the empty text is returned.
  std::string ErrorOf(const std::string& chunk) {
    try {
      state_.DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    ADD_FAILURE() << "no error from: " << chunk;
    return {};
  }

  engine::Engine engine_;
  luart::LuaState state_;
};

TEST_F(HelpersTest, StringDictionariesAddAndRemove) {
  // Adding "a" again fails and leaves its value at "1", and removing a missing key does nothing.
  // The keys come out as a,b although b was added first. set_Item accepts a key that is not there
  // yet, unlike get_Item. Booleans go through tostring because table.concat refuses them.
  EXPECT_EQ(Run(R"(
    local d = DictionaryExt.CreateStringDictonary()
    d:AddExt("b", "2")
    d:AddExt("a", "1")
    local ok, err = pcall(d.AddExt, d, "a", "again")
    d:RemoveExt("missing")
    local found, v = d:TryGetValue("a")
    local out = { d.Count, d:get_Item("a"), tostring(ok), tostring(found), v, table.concat(d:Keys(), ","),
                  table.concat(d:Values(), ","), tostring(d:ContainsKey("b")), tostring(d:ContainsValue("2")) }
    d:RemoveExt("b")
    out[#out + 1] = d.Count
    d:set_Item("z", "26")
    out[#out + 1] = d:get_Item("z")
    return table.concat(out, "|") .. "|" .. err)"),
            "2|1|false|true|1|a,b|1,2|true|true|1|26|An item with the same key has already been added. Key: a");
  EXPECT_EQ(ErrorOf("DictionaryExt.CreateStringDictonary():get_Item('nope')"),
            "The given key 'nope' was not present in the dictionary.");
  EXPECT_EQ(ErrorOf("DictionaryExt.CreateStringDictonary():AddExt(nil, 'v')"),
            "invalid arguments to method: Dictionary_string_string.AddExt");
  EXPECT_EQ(ErrorOf("DictionaryExt.CreateStringDictonary():AddExt('k', {})"),
            "invalid arguments to method: Dictionary_string_string.AddExt");
}

TEST_F(HelpersTest, ObjectDictionariesHoldAnyValue) {
  // Lua compares tables by identity, so the two true results mean that the dictionary holds the
  // very table t and not a copy of its contents.
  auto results = state_.DoString(R"(
    local d = DictionaryExt.CreateObjectDictonary()
    local t = { 1 }
    d:AddExt("t", t)
    d:AddExt("n", 5)
    d:AddExt("s", "x")
    return d, tostring(d:get_Item("t") == t), tostring(d:ContainsValue(t)), d.Count)");
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(*results[1].AsString(), "true");
  EXPECT_EQ(*results[2].AsString(), "true");
  EXPECT_EQ(*results[3].AsNumber(), 3);
  // The script's map is the host's object, not a copy.
  lua_State* L = state_.L();
  // Check reads from the Lua stack, so the value is pushed, read at the top (index -1) and popped
  // again to leave the stack as it was.
  results[0].Push(L);
  auto* map = luart::Check<ObjectDictionary*>(L, -1);
  lua_pop(L, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(*map->Get("n").AsNumber(), 5);
  EXPECT_EQ(*map->Get("s").AsString(), "x");
}

TEST_F(HelpersTest, AnalyticsEventsCarryTheirParameters) {
  // The Lua number 3 arrives as the double 3.0. An empty table is accepted and sends an event
  // without parameters.
  Run(R"(TalkingDataGAExt.OnEventLua("level_end", { level = 3, name = "forest", won = true })
         TalkingDataGAExt.OnEventLua("empty", {}))");
  auto events = device::TalkingDataGA::Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, "level_end");
  using V = device::TalkingDataGA::Value;
  EXPECT_EQ(events[0].parameters, (device::TalkingDataGA::Parameters{
                                      {"level", V(3.0)}, {"name", V(std::string("forest"))}, {"won", V(true)}}));
  EXPECT_EQ(events[1].id, "empty");
  EXPECT_TRUE(events[1].parameters.empty());
}

TEST_F(HelpersTest, AnalyticsEventsThatDoNotConvertSendNothing) {
  // The errors are matched as parts of the message. An explicit nil counts as an argument and gets
  // the message about tables, while leaving the argument out fails earlier on the number of
  // arguments. In the first case 'listed' has the number key 1.
  struct Case {
    const char* call;
    const char* error;
  } cases[] = {
      {"('e', { 'listed', key = 1 })", "parameter keys must be texts, found a number key (1); nothing was sent"},
      {"('e', { [true] = 1 })", "parameter keys must be texts, found the key true"},
      {"('e', { nested = { a = 1 } })",
       "the value of parameter 'nested' is a table, which the analytics SDK cannot take; nothing was sent"},
      {"('e', { f = print })", "the value of parameter 'f' is a function"},
      {"('e', nil)", "the parameters must be a table, got nil"},
      {"(5, {})", "the event identifier must be a text, got number"},
      {"('e')", "invalid arguments to method: TalkingDataGAExt.OnEventLua"},
      {"('e', {}, 1)", "invalid arguments to method: TalkingDataGAExt.OnEventLua"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(std::string("TalkingDataGAExt.OnEventLua") + c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
  }
  // A bad entry stops the whole event: { 'listed', key = 1 } also has a valid key, yet nothing is
  // sent for it.
  EXPECT_TRUE(device::TalkingDataGA::Events().empty());
  // The walk leaves the table as it was: no key was turned into a string.
  EXPECT_EQ(Run(R"(local t = { 10, 20, x = 1 }
                   pcall(TalkingDataGAExt.OnEventLua, "e", t)
                   local n = 0 for k in pairs(t) do n = n + 1 end
                   return type(next(t)) .. n)"),
            "number3");
}

}  // namespace
}  // namespace AppFramework
