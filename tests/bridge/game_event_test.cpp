// Event channels: raise order over the live list, typed values, listeners that come and go
// during a raise, and what scripts see.
#include "bridge/game_event.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/bridge_classes.h"
#include "bridge/bridge_support.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// Gives each test its own engine, Lua state and log capture. The engine is declared first, so it
// exists before the classes are bound and is destroyed after the Lua state. Listeners built by
// Listen write into fired_ through this, so the fixture must outlive any raise that reaches them.
class GameEventTest : public ::testing::Test {
 protected:
  GameEventTest() { bridge_test::BindBridgeClasses(state_); }

  // A listener of `event` on a new object, whose plain response appends `name` to fired_.
  GameEventListener* Listen(const std::string& name, const std::shared_ptr<GameEvent>& event) {
    // The pointer is good until the listener's game object is destroyed; the tests destroy that
    // object, not the component.
    auto* l = engine::CreateGameObject(name)->AddComponent<GameEventListener>(event);
    // The name is recorded before the hook runs, so a hook that changes the channel or ends the
    // raise still leaves its listener in fired_. Hooks are looked up at the time of the call, so a
    // test can install one after Listen.
    l->response->AddListener([this, name] {
      fired_.push_back(name);
      // Looking up a name without a hook inserts an empty function, which tests as false. The hook
      // is copied before the call, so changing hooks_ from inside it does not destroy the running
      // function.
      if (auto hook = hooks_[name]) hook();
    });
    return l;
  }
  std::string Fired() const {
    std::string out;
    for (const auto& f : fired_) out += (out.empty() ? "" : ",") + f;
    return out;
  }
  std::string Run(const std::string& chunk) {
    auto results = state_.DoString(chunk);
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }

  engine::Engine engine_;
  luart::LuaState state_;
  engine::LogCapture log_;
  std::vector<std::string> fired_;
  std::map<std::string, std::function<void()>> hooks_;
};

TEST_F(GameEventTest, RaiseWalksTheLiveListFromTheLastListener) {
  // The list starts as A, B, C and the walk goes by index 2, 1, 0 over whatever the list holds at
  // that moment. If C removes itself, A and B keep their places and the order is unchanged. If C
  // removes A, the list becomes B, C, so index 1 is C again and index 0 is B: C, C, B.
  struct Case {
    const char* what;
    std::function<void(GameEvent&, GameEventListener*, GameEventListener*, GameEventListener*)> in_c;
    const char* fired;
    bool out_of_range;
  } cases[] = {
      {"nothing", nullptr, "C,B,A", false},
      {"C disables itself", [](GameEvent&, auto*, auto*, auto* c) { c->set_enabled(false); }, "C,B,A", false},
      {"C unregisters A", [](GameEvent& e, auto* a, auto*, auto*) { e.UnRegisterListener(a); }, "C,C,B", false},
      {"C unregisters A and B",
       [](GameEvent& e, auto* a, auto* b, auto*) {
         // With A and B gone, C is alone at index 0 while the walk goes on to index 1, which no
         // longer exists, so Raise throws.
         e.UnRegisterListener(a);
         e.UnRegisterListener(b);
       },
       "C", true},
  };
  for (const Case& c : cases) {
    auto event = std::make_shared<GameEvent>();
    fired_.clear();
    auto* a = Listen("A", event);
    auto* b = Listen("B", event);
    auto* cl = Listen("C", event);
    // C fires twice when it unregisters A, and only its first call may make the change.
    bool once = true;
    hooks_["C"] = [&] {
      // The first case has no action, and calling an empty std::function would throw, so it is
      // tested first.
      if (c.in_c && once) c.in_c(*event, a, b, cl);
      once = false;
    };
    if (c.out_of_range) {
      EXPECT_THROW(event->Raise(), std::out_of_range) << c.what;
    } else {
      event->Raise();
    }
    EXPECT_EQ(Fired(), c.fired) << c.what;
    // Each case needs a list of its own three listeners, so the objects go before the names are
    // used again.
    for (auto* l : {a, b, cl}) engine::DestroyImmediate(l->gameObject());
    // The hook refers to locals of this pass of the loop and must not stay behind once they are
    // gone.
    hooks_.clear();
  }
}

TEST_F(GameEventTest, RegistrationFollowsTheComponent) {
  auto event = std::make_shared<GameEvent>();
  event->Raise();  // no listeners: nothing
  auto* a = Listen("A", event);
  EXPECT_EQ(event->eventListeners.size(), 1u);  // added to an active object: at once

  // On an inactive object the component is added but does not register; activating the object does
  // that.
  engine::GameObject* sleeping = engine::CreateGameObject("Sleeping");
  sleeping->SetActive(false);
  auto* b = sleeping->AddComponent<GameEventListener>(event);
  b->response->AddListener([this] { fired_.push_back("B"); });
  EXPECT_EQ(event->eventListeners.size(), 1u);
  sleeping->SetActive(true);
  EXPECT_EQ(event->eventListeners.size(), 2u);

  // Registered twice (enabled, and by a script): fires twice; disabling removes the older.
  event->RegisterListener(a);
  // A null listener adds no entry. The list is A, B, A here, and the size of two after one removal
  // confirms it.
  event->RegisterListener(nullptr);
  event->Raise();
  EXPECT_EQ(Fired(), "A,B,A");
  // Disabling removes a single entry, the first match: A, B, A becomes B, A.
  a->set_enabled(false);
  ASSERT_EQ(event->eventListeners.size(), 2u);
  EXPECT_EQ(event->eventListeners[0].get(), b);
  EXPECT_EQ(event->eventListeners[1].get(), a);

  // Another channel assigned while enabled: the old one keeps the registration, and the
  // disable unregisters from the new one.
  auto other = std::make_shared<GameEvent>();
  b->Event = other;
  // B is looked for in the new channel, where it never registered, so nothing is removed there and
  // its entry in the old channel stays.
  b->set_enabled(false);
  EXPECT_EQ(event->eventListeners.size(), 2u);
  EXPECT_TRUE(other->eventListeners.empty());
}

TEST_F(GameEventTest, ADestroyedListenerIsSkipped) {
  auto event = std::make_shared<GameEvent>();
  auto* a = Listen("A", event);
  auto* b = Listen("B", event);
  // The list is now A, B, B. Destroying B's object undoes one registration, which leaves A and an
  // entry whose listener is gone.
  event->RegisterListener(b);  // a registration the component does not undo
  engine::DestroyImmediate(b->gameObject());
  ASSERT_EQ(event->eventListeners.size(), 2u);
  event->Raise();
  // A's name is recorded only by its plain response, so this raise adds nothing to fired_; it
  // checks that the typed walk gets past the dead entry as well.
  event->RaiseInt(1);
  EXPECT_EQ(Fired(), "A");
  event->UnRegisterListener(a);  // by identity, not the destroyed entry
  ASSERT_EQ(event->eventListeners.size(), 1u);
  // The dead entry reads as null but still takes up a place in the list.
  EXPECT_EQ(event->eventListeners[0].get(), nullptr);
}

TEST_F(GameEventTest, EachValueGoesToTheResponseOfItsType) {
  state_.DoString(R"(
    seen = {}
    ev = GameEvent.New()
    go = engine.GameObject.New("L")
  )");
  // Added without a channel, so it is registered nowhere until the script does it.
  auto* l = engine::GameObject::Find("L")->AddComponent<GameEventListener>();
  luart::LuaTable globals = state_.GetTable("_G");
  globals.Set("l", l);
  // Assigning Event to an enabled listener does not register it, so the script calls
  // RegisterListener itself. The direct OnEventRaised calls bypass the channel and pick a response
  // by the Lua type: "0" stays a string although Lua could read it as a number, and 3 goes to the
  // float response, not the int one. A table fits no response and raises an error. "none#0" shows
  // that the plain response passes no argument at all, not even nil.
  EXPECT_EQ(Run(R"(
    local function rec(kind) return function(v) seen[#seen + 1] = kind .. "=" .. tostring(v) end end
    l.response:AddListener(function(...) seen[#seen + 1] = "none#" .. select("#", ...) end)
    l.responseInt:AddListener(rec("int"))
    l.responseFloat:AddListener(rec("float"))
    l.responseBool:AddListener(rec("bool"))
    l.responseString:AddListener(rec("string"))
    l.responseObject:AddListener(function(o) seen[#seen + 1] = "object=" .. o.name end)
    l.Event = ev
    ev:RegisterListener(l)
    ev:RaiseInt(5) ev:RaiseFloat(2.5) ev:RaiseBool(false) ev:RaiseString("s") ev:RaiseObject(go) ev:Raise()
    l:OnEventRaised() l:OnEventRaised("0") l:OnEventRaised(true) l:OnEventRaised(3) l:OnEventRaised(go)
    local ok, err = pcall(l.OnEventRaised, l, {})
    return table.concat(seen, ",") .. " | " .. err)"),
            "int=5,float=2.5,bool=false,string=s,object=L,none#0,none#0,string=0,bool=true,float=3,object=L | "
            "invalid arguments to method: GameEventListener.OnEventRaised");
}

TEST_F(GameEventTest, ScriptListenersComeAndGoDuringARaise) {
  auto event = std::make_shared<GameEvent>();
  auto* a = Listen("A", event);
  // Has no channel, so it stays out of the first raise until A's callback registers it.
  auto* d = engine::CreateGameObject("D")->AddComponent<GameEventListener>();
  luart::LuaTable globals = state_.GetTable("_G");
  globals.Set("ev", event);
  globals.Set("a", a);
  globals.Set("d", d);
  // In the first raise A is at index 0 when it registers D at index 1, which the downward walk has
  // already passed. The callback also removes itself while it is running. The second raise visits
  // D, then A, whose single remaining callback is the C++ one from Listen.
  EXPECT_EQ(Run(R"(
    seen = {}
    d.response:AddListener(function() seen[#seen + 1] = "D" end)
    local function once() seen[#seen + 1] = "a-lua" ev:RegisterListener(d) a.response:RemoveListener(once) end
    a.response:AddListener(once)
    ev:Raise()     -- D registered meanwhile: not notified by this raise
    ev:Raise()     -- D first; the removed Lua callback is gone
    return table.concat(seen, ",") .. " " .. a.response:GetListenerCount())"),
            "a-lua,D 1");
  EXPECT_EQ(Fired(), "A,A");

  // The Lua error travels out through the C++ Raise to pcall and ends the walk. Level 0 keeps Lua
  // from putting a source position before the message, so the text can be compared whole.
  EXPECT_EQ(Run(R"(
    d.response:AddListener(function() error("listener failed", 0) end)
    local ok, err = pcall(ev.Raise, ev)
    return err)"),
            "listener failed");
  EXPECT_EQ(Fired(), "A,A");  // A comes after D and was not reached
}

TEST_F(GameEventTest, AnOutOfRangeRaiseReachesTheScript) {
  auto event = std::make_shared<GameEvent>();
  // The order of registration sets the indices: A is 0, B is 1 and C is 2.
  auto* a = Listen("A", event);
  auto* b = Listen("B", event);
  auto* c = Listen("C", event);
  luart::LuaTable globals = state_.GetTable("_G");
  globals.Set("ev", event);
  globals.Set("a", a);
  globals.Set("b", b);
  globals.Set("c", c);
  // Once C has removed the other two, one listener is left and the walk asks for index 1, the two
  // numbers in the message. The C++ exception reaches the script as an ordinary Lua error that
  // pcall can catch.
  EXPECT_EQ(Run(R"(
    c.response:AddListener(function() ev:UnRegisterListener(a) ev:UnRegisterListener(b) end)
    local ok, err = pcall(ev.Raise, ev)
    return tostring(ok) .. " " .. err)"),
            "false index out of range: listener 1 of a channel that has 1 left");
  EXPECT_EQ(Fired(), "C");
}

TEST_F(GameEventTest, SceneFilesNameTheChannelAsset) {
  // The component types must be registered before Build, which finds them by the type names in the
  // scene text.
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(BridgeClasses());
  auto objects = engine::SceneReader(registry).Build(
      nlohmann::json::parse(R"({"objects": [{"name": "Hud", "components": [
          {"type": "GameEventListener", "fields": {"Event": "OnScore"}}]}]})"),
      "test");
  auto* l = objects[0]->GetComponent<GameEventListener>();
  ASSERT_NE(l, nullptr);
  // The text in the field is turned into the channel of that name, the same object that
  // GameEvent::Asset returns, so code and scene meet by name alone.
  EXPECT_EQ(l->Event, GameEvent::Asset("OnScore"));
  int got = 0;
  l->responseInt->AddListener([&got](int32_t v) { got = v; });
  GameEvent::Asset("OnScore")->RaiseInt(12);
  EXPECT_EQ(got, 12);
  // Destroying the object has to take its listener off the named channel, or a later raise would
  // still find an entry there.
  engine::DestroyImmediate(objects[0]);
  EXPECT_TRUE(GameEvent::Asset("OnScore")->eventListeners.empty());
}

// A scene component whose members the listener's responses call.
class Scoreboard : public engine::Component {
 public:
  std::vector<std::string> seen;
  void Ping() { seen.push_back("Ping"); }
  void Add(int32_t v) { seen.push_back("Add " + std::to_string(v)); }
  void Say(const std::string& v) { seen.push_back("Say " + v); }
  void Flag(bool v) { seen.push_back(v ? "Flag on" : "Flag off"); }
  // std::to_string gives 2.500000 for 2.5, and the first four characters are 2.50.
  void Ratio(float v) { seen.push_back("Ratio " + std::to_string(v).substr(0, 4)); }
  void Take(engine::Object* v) { seen.push_back("Take " + (v ? v->name() : std::string("none"))); }
};

TEST_F(GameEventTest, SceneFilesCarryTheSixResponses) {
  // The static local runs the description once, even if the test is repeated within one process.
  static const engine::ClassDescription& scoreboard = BridgeClasses()
                                                          .Describe<Scoreboard, engine::Component>("Scoreboard")
                                                          .Method<&Scoreboard::Ping>("Ping")
                                                          .Method<&Scoreboard::Add>("Add")
                                                          .Method<&Scoreboard::Say>("Say")
                                                          .Method<&Scoreboard::Flag>("Flag")
                                                          .Method<&Scoreboard::Ratio>("Ratio")
                                                          .Method<&Scoreboard::Take>("Take")
                                                          .description();
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(BridgeClasses());
  registry.Register(scoreboard);
  // The argument is inserted as raw JSON, so a text must bring its own quotes. Without one the key
  // is left out, and the method gets the value being raised.
  auto call = [](const char* method, const char* argument = nullptr) {
    return std::string(R"({"target": {"ref": "/Board"}, "component": "Scoreboard", "method": ")") + method + "\"" +
           (argument ? std::string(", \"argument\": ") + argument : std::string()) + "}";
  };
  // A listed method need not match the type of its response. Ping takes no value, so it drops the
  // int; Add converts the float 2.5 to 2; Say has a fixed argument, so it records "fixed" and not
  // the object. The calls of one response run in the order listed.
  auto objects = engine::SceneReader(registry).Build(
      nlohmann::json::parse(R"({"objects": [{"name": "Board", "components": [{"type": "Scoreboard"}]},
          {"name": "Hud", "components": [{"type": "GameEventListener", "fields": {"Event": "OnTurn",
            "response": [)" + call("Ping") + R"(],
            "responseInt": [)" + call("Add") + "," + call("Ping") + R"(],
            "responseString": [)" + call("Say") + R"(],
            "responseBool": [)" + call("Flag") + R"(],
            "responseFloat": [)" + call("Ratio") + "," + call("Add") + R"(],
            "responseObject": [)" + call("Take") + "," + call("Say", "\"fixed\"") + R"(]}}]}]})"),
      "level.json");
  auto* board = objects[0]->GetComponent<Scoreboard>();
  std::shared_ptr<GameEvent> turn = GameEvent::Asset("OnTurn");
  turn->Raise();
  turn->RaiseInt(5);
  turn->RaiseString("go");
  turn->RaiseBool(true);
  turn->RaiseFloat(2.5f);
  turn->RaiseObject(objects[0]);
  EXPECT_EQ(board->seen, (std::vector<std::string>{"Ping", "Add 5", "Ping", "Say go", "Flag on", "Ratio 2.50", "Add 2",
                                                   "Take Board", "Say fixed"}));
  // Objects come back in file order, so index 1 is Hud, which holds the listener.
  engine::DestroyImmediate(objects[1]);
  EXPECT_TRUE(turn->eventListeners.empty());

  // A response that is not a list of calls is an error of the scene file.
  EXPECT_THROW(engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [{"name": "Hud",
      "components": [{"type": "GameEventListener", "fields": {"responseInt": {"method": "Add"}}}]}]})"),
                                                   "bad.json"),
               engine::SceneError);
}

}  // namespace
}  // namespace AppFramework
