// Class descriptions: inheritance into scene fields (a base's property written once), the
// scene forms of values and their errors, boxed access, methods by name for event bindings,
// animation events and native messages.
#include "platform/engine/objects/class_description.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/animation/animation.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {
namespace {

// The gap between the values lets a test pass 3, a whole number that belongs to no enumerator.
enum class Mood { Calm = 0, Wild = 5 };

// The base class, with one property behind a getter and setter and one plain member, so both ways
// of describing a property are covered.
class Gauge : public Component {
 public:
  float level() const { return level_; }
  void set_level(float v) { level_ = v; }
  float level_ = 1;
  bool sealed = false;
};

// The derived class that scenes name. Its methods differ in their parameters, since those decide
// who may call them: event bindings, animation events or native messages.
class Dial : public Gauge {
 public:
  Mood mood = Mood::Calm;
  Handle<Dial> partner;
  int32_t count = 0;
  std::vector<std::string> calls;
  void Poke() { calls.push_back("Poke"); }
  void Tell(std::string text) { calls.push_back("Tell " + text); }
  void Bump(int amount) { calls.push_back("Bump " + std::to_string(amount)); }
  // An optional text keeps null apart from an empty string, which Tell with its plain string
  // can't.
  void Hear(const std::optional<std::string>& text) { calls.push_back(text ? "Hear " + *text : "Hear null"); }
  int Twice(int n) { return 2 * n; }
};

class ClassDescriptions : public ::testing::Test {
 protected:
  // Bases are described before the classes that name them, and the enumeration before the property
  // that uses it.
  ClassDescriptions() {
    table_.Describe<Component>("Component");
    table_.Enum<Mood>("Mood").Value("Calm", Mood::Calm).Value("Wild", Mood::Wild);
    // kSaved makes a property a scene field, and kPositive refuses 0 as well as negative numbers.
    table_.Describe<Gauge, Component>("Gauge")
        .Property<&Gauge::level, &Gauge::set_level>("level", kSaved | kPositive)
        .Property<&Gauge::sealed, &Gauge::sealed>("sealed");  // not saved
    table_.Describe<Dial, Gauge>("Dial")
        .Property<&Dial::mood, &Dial::mood>("mood", kSaved)
        .Property<&Dial::partner, &Dial::partner>("partner", kSaved)
        .Property<&Dial::count, &Dial::count>("count", kSaved)
        .Method<&Dial::Poke>("Poke")
        .Method<&Dial::Tell>("Tell")
        .Method<&Dial::Bump>("Bump")
        .Method<&Dial::Hear>("Hear")
        .Method<&Dial::Twice>("Twice");
    // Only Dial is registered here; what Gauge saves reaches scenes as fields of Dial.
    registry_.Register(*table_.Find<Dial>());
  }

  // Builds A with the given fields and B with defaults, B being there as a target for references.
  // `fields` is pasted into the text before parsing, so it must be a complete JSON object, "{}" at
  // the least.
  std::vector<GameObject*> Build(const std::string& fields) {
    return SceneReader(registry_).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "A", "components": [{"type": "Dial", "fields": )" + fields + R"(}]},
      {"name": "B", "components": [{"type": "Dial"}]}]})"),
                                        "dial.json");
  }
  // Gives the message of a refused scene. Other exceptions pass through and fail the test, and a
  // scene that builds gives "no error", which matches none of the expected messages.
  std::string ErrorOf(const std::string& fields) {
    try {
      Build(fields);
    } catch (const SceneError& e) {
      return e.what();
    }
    return "no error";
  }

  // Members are destroyed in reverse order, so the registry goes before the table whose
  // description it was given, and the engine goes last.
  Engine engine_;
  ClassTable table_;
  ComponentRegistry registry_;
};

TEST_F(ClassDescriptions, ABasesSavedPropertyIsAFieldOfEveryDerivedClassAndEnumerationsTakeNamesOrNumbers) {
  auto tops = Build(R"({"level": 2.5, "mood": "Wild", "partner": {"ref": "/B"}, "count": 7})");
  auto* a = tops[0]->GetComponent<Dial>();
  EXPECT_EQ(a->level(), 2.5f);
  EXPECT_EQ(a->mood, Mood::Wild);
  // The reference names an object, yet the handle holds that object's Dial, as the field's type
  // asks. B comes after A in the scene, so references forward work too.
  EXPECT_EQ(a->partner.get(), tops[1]->GetComponent<Dial>());
  EXPECT_EQ(a->count, 7);
  EXPECT_EQ(Build(R"({"mood": 5})")[0]->GetComponent<Dial>()->mood, Mood::Wild);
  // The inherited property is the base's own record; the unsaved one is no scene field.
  EXPECT_EQ(table_.Find<Dial>()->FindProperty("level"), table_.Find<Gauge>()->FindProperty("level"));
  EXPECT_EQ(registry_.Find("Dial")->fields.count("sealed"), 0u);
}

TEST_F(ClassDescriptions, SceneValuesThatDoNotFitNameTheFieldAndWhatItTakes) {
  // Each error is matched as a part of the message, starting with the path of the field.
  // 3000000000, for example, is whole but above 2147483647, while 1.5 fails for not being whole.
  struct Case {
    const char* fields;
    const char* error;
  } cases[] = {
      {R"({"mood": "Sleepy"})", "fields.mood: expected \"Calm\" (0) or \"Wild\" (5)"},
      {R"({"mood": 3})", "fields.mood: expected \"Calm\" (0) or \"Wild\" (5)"},
      {R"({"level": 0})", "fields.level: expected a number above 0"},
      {R"({"count": 3000000000})", "fields.count: expected a whole number from -2147483648 to 2147483647"},
      {R"({"count": 1.5})", "fields.count: expected a whole number"},
      {R"({"partner": {"ref": "/Nowhere"}})", "fields.partner: no object at '/Nowhere'"},
      {R"({"sealed": true})", "fields.sealed: 'Dial' has no field 'sealed'"},
  };
  for (const Case& c : cases) {
    std::string e = ErrorOf(c.fields);
    EXPECT_NE(e.find(c.error), std::string::npos) << c.fields << ": " << e;
  }
  // None of the refused scenes may leave objects behind, including those whose fields fail after
  // parsing.
  EXPECT_TRUE(engine_.RootObjects().empty());
}

TEST_F(ClassDescriptions, BoxedAccessConvertsAndRefusesWhatDoesNotFit) {
  auto tops = Build("{}");
  auto* a = tops[0]->GetComponent<Dial>();
  const ClassDescription& dial = *table_.Find<Dial>();
  SetValue(*dial.FindProperty("mood"), *a, int64_t{5});
  EXPECT_EQ(a->mood, Mood::Wild);
  // An enumeration comes out boxed as int64_t; std::get would throw for another held type.
  EXPECT_EQ(std::get<int64_t>(GetValue(*dial.FindProperty("mood"), *a)), 5);
  SetValue(*dial.FindProperty("count"), *a, std::monostate{});  // nothing: the zero value
  EXPECT_EQ(a->count, 0);
  // A float is refused for a whole-number property even when its value is whole.
  EXPECT_THROW(SetValue(*dial.FindProperty("count"), *a, 2.0f), ValueError);
  EXPECT_THROW(SetValue(*dial.FindProperty("partner"), *a, Handle<Object>(tops[1])), ValueError);  // not a Dial
  // The argument and the result are both boxed as int32_t, the method's own int.
  EXPECT_EQ(std::get<int32_t>(Invoke(*dial.FindMethod("Twice"), *a, int32_t{21})), 42);
  // Reading checks the object's class first, as the getter may only run on a Gauge.
  EXPECT_THROW(GetValue(*dial.FindProperty("level"), *tops[1]->transform()), ValueError);  // not a Gauge
}

TEST_F(ClassDescriptions, MethodsByNameServeEventBindingsAnimationEventsAndNativeMessages) {
  auto tops = Build("{}");
  auto* a = tops[0]->GetComponent<Dial>();
  // Event bindings call the methods without arguments.
  EXPECT_EQ(registry_.Find("Dial")->methods.count("Poke"), 1u);
  // Tell needs an argument, which a binding has no way to give, so it isn't offered.
  EXPECT_EQ(registry_.Find("Dial")->methods.count("Tell"), 0u);
  // Animation events pass their parameter of the method's kind (the process-wide table).
  EngineClasses().Describe<Dial, Component>("ClassDescriptionsDial").Method<&Dial::Tell>("Tell").Method<&Dial::Bump>("Bump");
  // Both events carry the text "hi" and the number 3; the parameter type of the method picks which
  // is passed, so Tell gets "hi" and Bump gets 3.
  AnimationEvent tell{0, "Tell", "hi", 3, 0};
  AnimationEvent bump{0, "Bump", "hi", 3, 0};
  EXPECT_TRUE(SendAnimationEvent(tops[0], tell));
  EXPECT_TRUE(SendAnimationEvent(tops[0], bump));
  // Native messages reach the methods that take one text; a null reaches a text as "".
  NativeMessages::Methods methods = NativeMessageMethods(*table_.Find<Dial>(), a);
  // Poke takes no text, so it is left out here although event bindings have it.
  EXPECT_EQ(methods.count("Poke"), 0u);
  methods.at("Hear")(std::nullopt);
  methods.at("Tell")(std::nullopt);
  methods.at("Hear")(std::string("x"));
  // The two animation events come first, then the messages in the order sent. The null shows as
  // "Hear null" in one method and as "Tell " with nothing after it in the other.
  EXPECT_EQ(a->calls, (std::vector<std::string>{"Tell hi", "Bump 3", "Hear null", "Tell ", "Hear x"}));
}

}  // namespace
}  // namespace engine
