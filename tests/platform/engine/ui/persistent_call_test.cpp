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
#include "platform/engine/objects/engine.h"

namespace engine {
namespace {

class Lamp : public Component {
 public:
  std::string TypeName() const override { return "Lamp"; }
  std::vector<std::string> seen;
  void On() { seen.push_back("On"); }
  void Off() { seen.push_back("Off"); }
};

class Bindings : public ::testing::Test {
 protected:
  Bindings() {
    registry.Register<Lamp>("Lamp").Method("On", &Lamp::On).Method("Off", &Lamp::Off);
    RegisterBuiltinComponents(registry);
  }
  // A scene of a lamp and a binding whose click runs `calls` (JSON).
  EventBinding* Build(const std::string& calls) {
    auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
        {"name": "Lamp", "components": [{"type": "Lamp"}]},
        {"name": "Plain"},
        {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": )" + calls + R"(}}]}]})"),
                                            "level.json");
    lamp = tops[0]->GetComponent<Lamp>();
    return tops[2]->GetComponent<EventBinding>();
  }
  Engine engine;
  ComponentRegistry registry;
  LogCapture log;
  Lamp* lamp = nullptr;
};

TEST_F(Bindings, AClickCallsTheBoundMethodsInOrder) {
  EventBinding* button = Build(R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"},
                                   {"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "Off"}])");
  button->OnPointerClick(nullptr);
  EXPECT_EQ(lamp->seen, (std::vector<std::string>{"On", "Off"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(Bindings, AMissingPieceIsAnErrorLineAndTheOtherCallsStillRun) {
  struct Case {
    const char* call;
    const char* line;
  };
  const Case cases[] = {
      {R"({"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "Blink"})",
       "Event binding Lamp.Blink: Lamp has no method 'Blink' without arguments"},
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
    log.Clear();
    EventBinding* button =
        Build(std::string("[") + c.call + R"(, {"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"}])");
    button->OnPointerClick(nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.line});
    EXPECT_EQ(lamp->seen, std::vector<std::string>{"On"});
  }
}

TEST_F(Bindings, ADestroyedTargetIsMissingWhenTheEventFires) {
  EventBinding* button = Build(R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": "On"}])");
  Destroy(lamp->gameObject());
  engine.Step(0.02f);
  button->OnPointerClick(nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Event binding Lamp.On: the target object is missing"));
}

TEST_F(Bindings, ACallOfTheWrongShapeIsABadDescription) {
  for (const char* calls : {R"({"method": "On"})", R"([{"target": {"ref": "/Lamp"}, "method": "On"}])",
                            R"([{"target": {"ref": "/Lamp"}, "component": "Lamp", "method": 3}])", R"(["On"])"}) {
    SCOPED_TRACE(calls);
    EXPECT_THROW(Build(calls), SceneError);
  }
}

TEST_F(Bindings, AnAnimationEventCallsARegisteredMethodOfTheObject) {
  ComponentRegistry::Instance().Register<Lamp>("Lamp").Method("On", &Lamp::On);
  GameObject* o = engine.CreateGameObject("lamp");
  auto* l = o->AddComponent<Lamp>();
  EXPECT_TRUE(SendAnimationEvent(o, AnimationEvent{0, "On", "", 0, 0}));
  EXPECT_FALSE(SendAnimationEvent(o, AnimationEvent{0, "Off", "", 0, 0}));  // not registered there
  EXPECT_EQ(l->seen, std::vector<std::string>{"On"});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AnimationEvent 'Off' on 'lamp' has no receiver"));
}

TEST(Shaders, FindKnowsOnlyRegisteredNamesAndMaterialsNeedAShader) {
  EXPECT_EQ(Shader::Find("Tests/Unknown"), nullptr);
  Shader* shader = Shader::Register("Tests/Flat");
  EXPECT_EQ(Shader::Find("Tests/Flat"), shader);
  EXPECT_EQ(Shader::Register("Tests/Flat"), shader);
  Material material(shader);
  EXPECT_EQ(material.shader(), shader);
  EXPECT_EQ(material.shaderName(), "Tests/Flat");
  EXPECT_TRUE(Shader::Unregister("Tests/Flat"));
  EXPECT_EQ(Shader::Find("Tests/Flat"), nullptr);
  EXPECT_EQ(material.shader(), nullptr);  // the handle sees it gone
  EXPECT_THROW(Material(nullptr), std::invalid_argument);
}

TEST(AnimatorRecord, HashesAreCrc32OfTheNameAndCallsAreKept) {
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
  EXPECT_EQ(a->calls().size(), 3u);
}

TEST(JumpTweens, ARelativeEndPointIsAnOffsetFromTheStart) {
  Engine engine;
  Transform* t = engine.CreateGameObject("leaf")->transform();
  t->set_position({1, 2, 0});
  Tweens::DoJump(t, {0.5f, 0.25f, 0}, 0.3f, 1, 0.2f)->SetRelative(true);
  for (int i = 0; i < 6; ++i) engine.Step(0.05f);
  EXPECT_EQ(t->position(), (Vector3{1.5f, 2.25f, 0}));
}

}  // namespace
}  // namespace engine
