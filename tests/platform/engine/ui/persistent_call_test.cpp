// Event bindings of scene files (a click's calls and animation events reaching registered
// methods by name, with every missing piece an error line), and the small engine pieces the
// effects use: shaders by name, materials of a shader, the animator's record, relative jumps.
#include "platform/engine/builtin_components.h"
#include "platform/engine/ui/persistent_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/animation/tween.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/shader.h"
#include "platform/engine/base/log.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"

namespace engine {
namespace {

// Both methods only append their own name to `seen`, so one vector shows which bound calls ran and
// in what order.
class Lamp : public Component {
 public:
  std::string TypeName() const override { return "Lamp"; }
  std::vector<std::string> seen;
  void On() { seen.push_back("On"); }
  void Off() { seen.push_back("Off"); }
};

class Bindings : public ::testing::Test {
 protected:
  // The reader builds only types that its registry knows, so everything the test scenes name is
  // registered before the first Build: Lamp with both methods, and the built-in components for the
  // EventBinding.
  Bindings() {
    registry.Register<Lamp>("Lamp").Method("On", &Lamp::On).Method("Off", &Lamp::Off);
    RegisterBuiltinComponents(registry);
  }
  // A scene of a lamp and a binding whose click runs `calls` (JSON).
  EventBinding* Build(const std::string& calls) {
    // `calls` is pasted in as raw JSON text, which lets a test pass a value of the wrong shape as
    // well. The order of the objects matters: tops[0] is the lamp, tops[1] the object without one,
    // tops[2] the button.
    auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
        {"name": "Lamp", "components": [{"type": "Lamp"}]},
        {"name": "Plain"},
        {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": )" + calls + R"(}}]}]})"),
                                            "level.json");
    // Points `lamp` at the newest scene's lamp, so `seen` starts empty after every Build. Calls to
    // "/Lamp" must reach this lamp and not one left by an earlier Build in the same test.
    lamp = tops[0]->GetComponent<Lamp>();
    return tops[2]->GetComponent<EventBinding>();
  }
  Engine engine;
  ComponentRegistry registry;
  LogCapture log;
  // Set by Build and null before it; a test that makes its own objects must not use it.
  Lamp* lamp = nullptr;
};

TEST_F(Bindings, AClickCallsTheBoundMethodsInOrder) {
  EventBinding* button = Build(R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"},
                                   {"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "Off"}])");
  // The handler is run directly and without pointer data, as the bound calls take nothing from it.
  button->OnPointerClick(nullptr);
  EXPECT_EQ(lamp->seen, (std::vector<std::string>{"On", "Off"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// The faulty call stands ahead of a good one, so "On" in `seen` proves that the binding went on
// after the fault. None of these faults stops Build: a name that finds nothing costs one call, not
// the scene.
TEST_F(Bindings, AMissingPieceIsAnErrorLineAndTheOtherCallsStillRun) {
  struct Case {
    const char* call;
    const char* line;
  };
  // A target reference that finds nothing and a call with no target at all end in the same line.
  // The other cases fail one step apart: unknown type, object without that component, component
  // without that method.
  const Case cases[] = {
      {R"({"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "Blink"})",
       "Event binding Lamp.Blink: Lamp has no method 'Blink' with no or one argument"},
      {R"({"target": {"ref": "/Lamp"}, "component": "Torch", "method": "On"})",
       "Event binding Torch.On: unknown component type 'Torch'"},
      {R"({"target": {"ref": "/Nowhere"}, "component": "Lamp", "method": "On"})",
       "Event binding Lamp.On: the target object is missing"},
      {R"({"component": "Lamp", "method": "On"})", "Event binding Lamp.On: the target object is missing"},
      {R"({"target": {"ref": "/Plain"}, "component": "Lamp", "method": "On"})",
       "Event binding Lamp.On: 'Plain' has no Lamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Cleared before Build, so the single line expected below is the total for building and
    // clicking together.
    log.Clear();
    EventBinding* button =
        Build(std::string("[") + c.call + R"(, {"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"}])");
    button->OnPointerClick(nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.line});
    EXPECT_EQ(lamp->seen, std::vector<std::string>{"On"});
  }
}

// The target exists while the scene is built, so the binding has to check it again at the click.
// After the Step the test no longer touches `lamp`, whose object has been destroyed.
TEST_F(Bindings, ADestroyedTargetIsMissingWhenTheEventFires) {
  EventBinding* button = Build(R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"}])");
  Destroy(lamp->gameObject());
  engine.Step(0.02f);
  button->OnPointerClick(nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Event binding Lamp.On: the target object is missing"));
}

// The shapes are an object in place of the list, a call without a component, a method that is a
// number and a call that is a bare string. Unlike a name that finds nothing, these make Build
// throw.
TEST_F(Bindings, ACallOfTheWrongShapeIsABadDescription) {
  for (const char* calls : {R"({"method": "On"})", R"([{"target": {"ref": "/Lamp"}, "method": "On"}])",
                            R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": 3}])", R"(["On"])"}) {
    SCOPED_TRACE(calls);
    EXPECT_THROW(Build(calls), SceneError);
  }
}

TEST_F(Bindings, AnAnimationEventCallsARegisteredMethodOfTheObject) {
  // SendAnimationEvent is given no registry, so Lamp goes into the shared instance. The fixture's
  // own registry knows "Off" too, but that does not help the second event below.
  ComponentRegistry::Instance().Register<Lamp>("Lamp").Method("On", &Lamp::On);
  GameObject* o = engine.CreateGameObject("lamp");
  auto* l = o->AddComponent<Lamp>();
  EXPECT_TRUE(SendAnimationEvent(o, AnimationEvent{0, "On", "", 0, 0}));
  EXPECT_FALSE(SendAnimationEvent(o, AnimationEvent{0, "Off", "", 0, 0}));  // not registered there
  EXPECT_EQ(l->seen, std::vector<std::string>{"On"});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AnimationEvent 'Off' on 'lamp' has no receiver"));
}

// A described component: members with no or one argument, and an event that passes a value.
class Dimmer : public Component {
 public:
  std::string TypeName() const override { return "Dimmer"; }
  std::vector<std::string> seen;
  // Invoke passes its number to the bound calls that bring no argument; the scene field of the
  // same name fills the list.
  PersistentEvent<int32_t> onCount;
  // to_string writes six decimals, and the first four characters are kept: 0.5 gives "0.500000"
  // and then "0.50". Two decimals remain only for values from 0 to below 10.
  void Dim(float v) { seen.push_back("Dim " + std::to_string(v).substr(0, 4)); }
  void Say(const std::string& text) { seen.push_back("Say " + text); }
  void Reset() { seen.push_back("Reset"); }
  // A null object is recorded as "none", which tells a call with null apart from a call that never
  // ran.
  void Follow(GameObject* o) { seen.push_back("Follow " + (o ? o->name() : std::string("none"))); }
  int32_t level() const { return level_; }
  // Records before it stores and does not compare with the old value, so setting the same level
  // again still shows in `seen`.
  void set_level(int32_t v) { seen.push_back("level " + std::to_string(v)); level_ = v; }

 private:
  int32_t level_ = 0;
};

class DescribedBindings : public ::testing::Test {
 protected:
  DescribedBindings() {
    // The description lives in the shared EngineClasses(), while the fixture is constructed anew
    // for each test. The function static runs the chain once per process, and later fixtures reuse
    // the reference.
    static const ClassDescription& described = [] () -> const ClassDescription& {
      return EngineClasses()
          .Describe<Dimmer, Component>("Dimmer")
          .Property<&Dimmer::level, &Dimmer::set_level>("level")
          .Method<&Dimmer::Dim>("Dim")
          .Method<&Dimmer::Say>("Say")
          .Method<&Dimmer::Reset>("Reset")
          .Method<&Dimmer::Follow>("Follow")
          .SceneField("onCount", [](Dimmer& d, const nlohmann::json& v, SceneContext& c) { BindPersistentCalls(d.onCount, v, c); })
          .description();
    }();
    registry.Register(described);
    // Lamp is registered by name with a method that takes nothing, so an argument given to it has
    // nowhere to go.
    registry.Register<Lamp>("Lamp").Method("On", &Lamp::On);
    RegisterBuiltinComponents(registry);
  }
  // A dimmer whose onCount runs `count_calls` and a button whose click runs `click_calls`.
  void Build(const std::string& click_calls, const std::string& count_calls = "[]") {
    auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
        {"name": "Dimmer", "components": [{"type": "Dimmer", "fields": {"onCount": )" + count_calls + R"(}}]},
        {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": )" + click_calls + R"(}}]}]})"),
                                            "level.json");
    dimmer = tops[0]->GetComponent<Dimmer>();
    button = tops[1]->GetComponent<EventBinding>();
  }
  // `argument` is raw JSON text, so a string needs its own quotes. Call("Dim", "0.5") ends in
  // "method": "Dim", "argument": 0.5}. An empty `argument` leaves the key out, whereas "null"
  // writes the key with a null value, which Follow accepts as no object.
  static std::string Call(const std::string& method, const std::string& argument = "") {
    return R"({"target": {"ref": "/Dimmer"}, "component": "Dimmer", "method": ")" + method + "\"" +
           (argument.empty() ? "" : ", \"argument\": " + argument) + "}";
  }
  Engine engine;
  ComponentRegistry registry;
  LogCapture log;
  Dimmer* dimmer = nullptr;
  EventBinding* button = nullptr;
};

TEST_F(DescribedBindings, ACallGivesItsArgumentToAMethodOrAPropertyOfTheDescription) {
  // The name "level" stands where a method name would and reaches set_level, so properties and
  // methods are bound in the same way.
  Build("[" + Call("Dim", "0.5") + ", " + Call("level", "3") + ", " + Call("Say", R"("hi")") + ", " + Call("Reset") +
        ", " + Call("Follow", R"({"ref": "/Button"})") + ", " + Call("Follow", "null") + "]");
  button->OnPointerClick(nullptr);
  EXPECT_EQ(dimmer->seen, (std::vector<std::string>{"Dim 0.50", "level 3", "Say hi", "Reset", "Follow Button", "Follow none"}));
  EXPECT_EQ(dimmer->level(), 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DescribedBindings, AnEventsValueGoesToCallsWithoutAnArgumentOfTheirOwn) {
  Build("[]", "[" + Call("level") + ", " + Call("Dim") + ", " + Call("Reset") + ", " + Call("level", "9") + ", " +
                  Call("Say") + ", " + Call("level") + "]");
  // The 7 goes to level as it is and to Dim as 7.0, while Reset takes nothing and drops it. The
  // call with its own 9 keeps the 9, and the last call gets 7 again, so one call's argument does
  // not replace the event's value for the next.
  dimmer->onCount.Invoke(7);
  // The text method cannot take a number: an error line, and the calls after it still run.
  EXPECT_EQ(dimmer->seen, (std::vector<std::string>{"level 7", "Dim 7.00", "Reset", "level 9", "level 7"}));
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"Event binding Dimmer.Say: the event's value of type 'int' does not fit type 'string'"});
}

TEST_F(DescribedBindings, AClickWithoutArgumentForAMemberThatNeedsOneIsAnErrorLine) {
  // Build accepts Dim without an argument, since an event with a value could supply it, as onCount
  // does. A click has no value to give, so the lack shows only when the call runs.
  Build("[" + Call("Dim") + ", " + Call("Reset") + "]");
  button->OnPointerClick(nullptr);
  EXPECT_EQ(dimmer->seen, std::vector<std::string>{"Reset"});
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{
                "Event binding Dimmer.Dim: needs an argument of type 'float' and neither the call nor the event gives one"});
}

TEST_F(DescribedBindings, AnArgumentThatDoesNotFitIsABadDescription) {
  // In turn: an argument for a method that takes none, text for a float, a fraction for an integer
  // property, an object that is not found, and an argument for Lamp's plain method. A missing
  // object throws here as an argument, though as a target it only costs an error line.
  for (std::string call : {Call("Reset", "1"), Call("Dim", R"("x")"), Call("level", "1.5"), Call("Follow", R"({"ref": "/Nowhere"})"),
                           std::string(R"({"target": {"ref": "/Dimmer"}, "component": "Lamp", "method": "On", "argument": 1})")}) {
    SCOPED_TRACE(call);
    EXPECT_THROW(Build("[" + call + "]"), SceneError);
  }
}

TEST_F(DescribedBindings, AnimationEventsGiveDescribedMethodsTheirTextOrNumber) {
  Build("[]");
  EXPECT_TRUE(SendAnimationEvent(dimmer->gameObject(), AnimationEvent{0, "Say", "boo", 4, 0.25f}));
  // Dim gets the 0.25 and not the 4 that stands before it in the event; Say above got the text
  // from the same kind of record.
  EXPECT_TRUE(SendAnimationEvent(dimmer->gameObject(), AnimationEvent{0, "Dim", "", 4, 0.25f}));
  EXPECT_TRUE(SendAnimationEvent(dimmer->gameObject(), AnimationEvent{0, "Reset", "", 0, 0}));
  // Properties, and methods taking an object, are not reached by animation events.
  EXPECT_FALSE(SendAnimationEvent(dimmer->gameObject(), AnimationEvent{0, "level", "", 4, 0}));
  EXPECT_FALSE(SendAnimationEvent(dimmer->gameObject(), AnimationEvent{0, "Follow", "", 0, 0}));
  EXPECT_EQ(dimmer->seen, (std::vector<std::string>{"Say boo", "Dim 0.25", "Reset"}));
}

TEST(Shaders, FindKnowsOnlyRegisteredNamesAndMaterialsNeedAShader) {
  EXPECT_EQ(Shader::Find("Tests/Unknown"), nullptr);
  Shader* shader = Shader::Register("Tests/Flat");
  EXPECT_EQ(Shader::Find("Tests/Flat"), shader);
  // Registering a name again gives back the same shader, so pointers taken earlier stay equal to
  // later ones.
  EXPECT_EQ(Shader::Register("Tests/Flat"), shader);
  Material material(shader);
  EXPECT_EQ(material.shader(), shader);
  EXPECT_EQ(material.shaderName(), "Tests/Flat");
  // The table of names is shared by the whole process, so this also keeps the test's shader from
  // being found by later tests.
  EXPECT_TRUE(Shader::Unregister("Tests/Flat"));
  EXPECT_EQ(Shader::Find("Tests/Flat"), nullptr);
  EXPECT_EQ(material.shader(), nullptr);  // the handle sees it gone
  EXPECT_THROW(Material(nullptr), std::invalid_argument);
}

TEST(AnimatorRecord, HashesAreCrc32OfTheNameAndCallsAreKept) {
  // The top bit of this value is set, so as int32_t it is negative, -873187034; the cast puts the
  // expected side into the same form as the hash.
  EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int32_t>(0xCBF43926u));  // the CRC-32 check value
  EXPECT_NE(Animator::StringToHash("fall"), Animator::StringToHash("grow"));
  Engine engine;
  auto* a = engine.CreateGameObject("leaf")->AddComponent<Animator>();
  const int32_t fall = Animator::StringToHash("fall");
  a->SetTrigger("fall");
  a->SetFloat("timescale", 0.5f);
  EXPECT_TRUE(a->IsTriggerSet(fall));
  EXPECT_EQ(a->GetFloat(Animator::StringToHash("timescale")), 0.5f);
  a->ResetTrigger(fall);
  EXPECT_FALSE(a->IsTriggerSet(fall));
  // The three are SetTrigger, SetFloat and ResetTrigger. Queries are not recorded, and a reset
  // adds an entry instead of removing the one that set the trigger.
  EXPECT_EQ(a->calls().size(), 3u);
}

TEST(JumpTweens, ARelativeEndPointIsAnOffsetFromTheStart) {
  Engine engine;
  Transform* t = engine.CreateGameObject("leaf")->transform();
  t->set_position({1, 2, 0});
  // Relative, the end is (1, 2, 0) + (0.5, 0.25, 0) = (1.5, 2.25, 0); as an absolute point it
  // would be (0.5, 0.25, 0).
  Tweens::DoJump(t, {0.5f, 0.25f, 0}, 0.3f, 1, 0.2f)->SetRelative(true);
  // Six steps advance the engine by 0.3 in all, enough for the tween to finish and the jump's
  // height to return to zero.
  for (int i = 0; i < 6; ++i) engine.Step(0.05f);
  EXPECT_EQ(t->position(), (Vector3{1.5f, 2.25f, 0}));
}

}  // namespace
}  // namespace engine
