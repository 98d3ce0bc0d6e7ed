/*
 * Builds object trees from JSON text through a registry that knows one component type, then checks
 * the built objects, the error texts and what a failed build leaves in the engine. The fixture's
 * constructor ties the JSON field names to members of Probe, and BuildError turns a SceneError
 * into its text so that failing scenes can be compared by substring. Probe copies part of its
 * state in Awake, which shows whether fields and references were set before waking. Reading from
 * disk is checked separately, with a missing path and a file rewritten for each broken text.
 */
#include "platform/engine/objects/scene_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace engine {
namespace {

// Records what it saw in Awake, so tests can check that fields come before waking.
class Probe : public Component {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  Vector3 offset;
  Color tint;
  std::vector<std::string> names;
  Handle<GameObject> target;
  // The JSON reference names a game object, while this handle holds the Probe found on that
  // object.
  Handle<Probe> peer;
  // Starts at -1, so a probe that never woke differs from one that woke with count at its default
  // of 0.
  int count_at_awake = -1;
  bool target_at_awake = false;

 protected:
  void Awake() override {
    count_at_awake = count;
    target_at_awake = static_cast<bool>(target);
  }
};

class SceneReaderTest : public ::testing::Test {
 protected:
  // The "fails" setter covers two moments of failure. A number throws while the field is read, so
  // the error carries the field's place; a string defers the throw through AfterBuild, where just
  // the source name precedes the text.
  SceneReaderTest() {
    registry.Register<Probe>("Probe")
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("names", &Probe::names)
        .Field("target", &Probe::target)
        .Field("peer", &Probe::peer)
        .Setter("fails", [](Probe&, const nlohmann::json& v, SceneContext& context) {
          // A setter whose own reading throws something other than a FieldError.
          if (v.is_string()) context.AfterBuild([] { throw std::out_of_range("late failure"); });
          else throw std::invalid_argument("not this one");
        });
  }
  // Returns "no error" when the build succeeds. That matches none of the expected texts, so an
  // unexpected success fails the caller's comparison.
  std::string BuildError(const char* json) {
    try {
      SceneReader(registry).Build(nlohmann::json::parse(json), "boot.json");
    } catch (const SceneError& e) {
      return e.what();
    }
    return "no error";
  }
  Engine engine;
  ComponentRegistry registry;
};

TEST_F(SceneReaderTest, BuildsObjectsWithFieldsAndReferencesBeforeAwake) {
  auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
    {"name": "Boot", "position": [1, 2, 3],
     "components": [{"type": "Probe", "fields": {
        "count": 7, "speed": 1.5, "label": "hi", "offset": [1, 0, -1], "tint": [1, 0.5, 0, 1],
        "names": ["a", "b"], "target": {"ref": "/Canvas/Bar"}, "peer": {"ref": "Canvas"}}}],
     "children": [{"name": "Off", "active": false}]},
    {"name": "Canvas", "components": [{"type": "Probe"}], "children": [{"name": "Bar"}]}
  ]})"), "test");
  ASSERT_EQ(tops.size(), 2u);
  Probe* probe = tops[0]->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count_at_awake, 7);
  // Bar belongs to the second top-level object, so the first object's reference can be set here
  // only if waking waits until later objects exist.
  EXPECT_TRUE(probe->target_at_awake);
  EXPECT_EQ(probe->label, "hi");
  EXPECT_FLOAT_EQ(probe->speed, 1.5f);
  EXPECT_FLOAT_EQ(probe->tint.g, 0.5f);
  EXPECT_EQ(probe->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(probe->target->name(), "Bar");
  EXPECT_EQ(probe->peer.get(), tops[1]->GetComponent<Probe>());
  EXPECT_FLOAT_EQ(tops[0]->transform()->localPosition().y, 2.0f);
  EXPECT_TRUE(tops[0]->activeInHierarchy());
  EXPECT_FALSE(tops[0]->transform()->Find("Off")->gameObject()->activeSelf());
}

// Several cases put a valid object A before the failing B, so objects already built must disappear
// as well.
TEST_F(SceneReaderTest, ErrorsNameTheSourceAndThePlaceAndLeaveNothingBehind) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"objects": 3})", "boot.json: objects: expected an array"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "boot.json: objects[0].components[0].type: unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C",
          "components": [{"type": "Probe", "fields": {"count": "x"}}]}]}]})",
       "boot.json: objects[1].children[0].components[0].fields.count: expected a whole number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"wat": 1}}]}]})",
       "objects[0].components[0].fields.wat: 'Probe' has no field 'wat'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe",
          "fields": {"target": {"ref": "/Missing"}}}]}]})",
       "fields.target: no object at '/Missing'"},
      {R"({"objects": [{"components": []}]})", "objects[0].name: missing or not a text"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Probe", "fields": {"fails": 1}}]}]})",
       "boot.json: objects[1].components[0].fields.fails: not this one"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"fails": "x"}}]}]})",
       "boot.json: late failure"},
  };
  for (const Case& c : cases) {
    std::string error = BuildError(c.json);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // A frame passes first, so that objects merely marked for destruction are gone before the
    // roots are checked.
    engine.Step(0.01f);
    EXPECT_TRUE(engine.RootObjects().empty()) << c.json;
  }
}

TEST_F(SceneReaderTest, NestingIsBoundedWithoutExhaustingTheStack) {
  // Objects nested a hundred thousand levels deep: refused with an error, nothing left.
  auto nested = [](size_t depth) {
    // Depth 2 gives an object whose children array holds one object with an empty children array:
    // one closing "]}" per level, and a last one for the scene itself.
    std::string text = R"({"objects": [)";
    for (size_t i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    for (size_t i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
  };
  std::string error = BuildError(nested(100000).c_str());
  EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error.substr(0, 200);
  engine.Step(0.01f);
  EXPECT_TRUE(engine.RootObjects().empty());
  // The deepest nesting allowed builds.
  auto tops = SceneReader(registry).Build(nlohmann::json::parse(nested(SceneReader::kMaxDepth)), "deep.json");
  ASSERT_EQ(tops.size(), 1u);
  // Counting starts at 1 for the top object, and each first child adds one.
  size_t depth = 1;
  for (Transform* t = tops[0]->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  EXPECT_EQ(depth, SceneReader::kMaxDepth);
}

TEST_F(SceneReaderTest, FileErrorsNameTheFile) {
  SceneReader reader(registry);
  EXPECT_THROW(
      {
        try {
          reader.LoadFile("/nonexistent/scene.json");
        } catch (const SceneError& e) {
          EXPECT_NE(std::string(e.what()).find("/nonexistent/scene.json"), std::string::npos);
          // Rethrown so that EXPECT_THROW still sees the exception after its text was checked.
          throw;
        }
      },
      SceneError);
  // A syntax error, and a number no double holds: both are errors of the named file.
  for (const char* text : {"{\"objects\": [", "{\"objects\": [{\"name\": \"A\", \"layer\": 1e400}]}"}) {
    SCOPED_TRACE(text);
    std::string path = ::testing::TempDir() + "/broken_scene.json";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // LoadFile opens it.
    std::ofstream(path) << text;
    try {
      reader.LoadFile(path);
      FAIL();
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find("broken_scene.json: invalid JSON"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace engine
