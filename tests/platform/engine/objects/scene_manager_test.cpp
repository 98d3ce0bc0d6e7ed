/*
 * Loads scenes by name from small JSON files in a temporary folder and steps the engine until the
 * load has happened or failed. Witness components, built through the process-wide registry, write
 * their waking and destruction into one static journal, which shows the order in which old and new
 * scenes change places. The fixture collects logged errors through a listener, and handles to two
 * objects of an already open scene tell what survived. Folder, registry, journal and listener are
 * process-wide state, so the fixture sets them up before each test and detaches folder and
 * listener afterwards.
 */
#include "platform/engine/objects/scene_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Writes what happens to it into one shared journal, by its label.
class Witness : public Component {
 public:
  // Static because the scene reader creates these components from a description, which leaves a
  // test no chance to pass in a journal.
  static std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
  }
  // Filled from the scene file before Awake runs, as the entry "awake level" shows. A "?" in the
  // journal would mean that the field was not applied.
  std::string label = "?";
  // An ordinary reference: it may stay unset, but a path in the file that leads nowhere still
  // fails the load.
  Handle<GameObject> target;

 protected:
  void Awake() override { journal().push_back("awake " + label); }
  void OnDestroy() override { journal().push_back("destroy " + label); }
};

// A component with a reference that a scene loaded by name must set.
class Gate : public Component {
 public:
  Handle<GameObject> target;
};

void RegisterGate() {
  static ClassTable table;
  // Initialised by the lambda on the first call only, so later tests reuse the description. The
  // table is static too, since the reference points into it. Component is described before Gate,
  // which names it as its base.
  static const ClassDescription& gate = [] () -> const ClassDescription& {
    table.Describe<Component>("Component");
    table.Describe<Gate, Component>("Gate").Property<&Gate::target, &Gate::target>("target", kSaved | kRequired);
    return *table.Find<Gate>();
  }();
  ComponentRegistry::Instance().Register(gate);
}

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    std::random_device rd;
    // The random number keeps test processes running side by side out of each other's folders.
    folder_ = fs::temp_directory_path() / ("gh-scene-manager-" + std::to_string(rd()));
    fs::create_directories(folder_);
    // The scene manager builds with the process-wide registry.
    ComponentRegistry::Instance().Register<Witness>("Witness").Field("label", &Witness::label).Field(
        "target", &Witness::target);
    RegisterGate();
    Write("Level", R"({"objects": [{"name": "LevelRoot", "components": [{"type": "Witness", "fields": {"label": "level"}}]}]})");
    SceneManager::SetSceneFolder(folder_);
    Witness::journal().clear();
    // The listener captures this, so it must not outlive the fixture. The lock pairs with the one
    // in Errors(), so that a line logged on another thread cannot collide with a read.
    listener_ = Log::AddListener([this](const LogLine& line) {
      std::lock_guard lock(mutex_);
      if (line.level == LogLevel::Error) errors_.push_back(line.text);
    });
  }
  ~SceneManagerTest() override {
    // Must happen here and not later: engine_ is declared before mutex_ and errors_ and so is
    // destroyed after them. An error logged during its shutdown would otherwise reach members that
    // are already gone.
    Log::RemoveListener(listener_);
    SceneManager::SetSceneFolder({});
    fs::remove_all(folder_);
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the whole text is in
    // the file before a load can read it.
    std::ofstream(folder_ / (name + ".json")) << text;
  }
  // The open scene: two objects built from a description, one of them kept across loads.
  void OpenScene() {
    SceneReader().Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Old", "components": [{"type": "Witness", "fields": {"label": "old"}}]},
      {"name": "Kept", "components": [{"type": "Witness", "fields": {"label": "kept"}}]}]})"),
                                 "open");
    old_ = Handle<GameObject>(GameObject::Find("Old"));
    kept_ = Handle<GameObject>(GameObject::Find("Kept"));
    // Marks the object to survive loads that replace the scene. The entries from waking both
    // objects are then dropped, so the journal starts with the load under test.
    SceneManager::DontDestroyOnLoad(kept_.get());
    Witness::journal().clear();
  }
  std::vector<std::string> Errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(0.02f);
  }

  fs::path folder_;
  Engine engine_;
  Handle<GameObject> old_, kept_;
  int listener_ = 0;
  std::mutex mutex_;
  std::vector<std::string> errors_;
};

TEST_F(SceneManagerTest, ALoadReplacesTheOldSceneBeforeTheNewOneWakesAndKeepsTheKeptObject) {
  OpenScene();
  // True only says that the load was accepted. The scenes change places during the next frame, so
  // nothing can be checked before Frames.
  ASSERT_TRUE(SceneManager::LoadScene("Level"));
  Frames(1);
  EXPECT_FALSE(old_);
  ASSERT_TRUE(kept_);
  EXPECT_NE(GameObject::Find("LevelRoot"), nullptr);
  // The old scene went first, the kept object neither went nor woke again.
  EXPECT_EQ(Witness::journal(), (std::vector<std::string>{"destroy old", "awake level"}));
  EXPECT_EQ(SceneManager::activeSceneName(), "Level");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_TRUE(Errors().empty());

  // The same asynchronously.
  std::shared_ptr<SceneLoadOperation> op = SceneManager::LoadSceneAsync("Level");
  ASSERT_NE(op, nullptr);
  // The asynchronous load gets three frames to finish, where the plain one needed a single frame.
  Frames(3);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_TRUE(kept_);
  // The kept object and the new LevelRoot. The LevelRoot of the first load was replaced and must
  // not be counted as a third.
  EXPECT_EQ(engine_.RootObjects().size(), 2u);
}

TEST_F(SceneManagerTest, ASceneThatCannotBeReadOrBuiltReplacesNothingAndSaysSoOnce) {
  struct Case {
    const char* name;
    const char* text;
    const char* reason;
  };
  // Each case gives a file and a part of the expected error. In UnknownComponent the object A is
  // valid and B is not, so a half-built scene would leave A behind. The last two cases differ in
  // that the required field is left out in one and explicitly null in the other.
  const Case cases[] = {
      {"BadJson", "{ not json", "invalid JSON"},
      {"Empty", "", "invalid JSON"},
      {"NoObjects", R"({"things": []})", "missing \"objects\""},
      {"UnknownComponent", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Nope"}]}]})",
       "unknown component type 'Nope'"},
      {"RefusedField", R"({"objects": [{"name": "A", "components": [{"type": "Witness", "fields": {"wat": 1}}]}]})",
       "'Witness' has no field 'wat'"},
      {"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Witness", "fields": {"label": 3}}]}]})",
       "fields.label: expected a text"},
      {"BadReference", R"({"objects": [{"name": "A", "components": [{"type": "Witness",
          "fields": {"target": {"ref": "/Nowhere"}}}]}]})",
       "no object at '/Nowhere'"},
      {"RequiredReferenceLeftOut", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Gate"}]}]}]})",
       "the reference \"target\" of Gate on '/A/B' is not set"},
      {"RequiredReferenceNull", R"({"objects": [{"name": "A", "components": [{"type": "Gate", "fields": {"target": null}}]}]})",
       "the reference \"target\" of Gate on '/A' is not set"},
  };
  OpenScene();
  // Additive, so Old, Kept and LevelRoot are all open when the broken scenes are tried, and each
  // of them can be seen to stay.
  ASSERT_TRUE(SceneManager::LoadScene("Level", LoadSceneMode::Additive));
  Frames(1);
  Witness::journal().clear();
  const size_t open_objects = engine_.RootObjects().size();
  for (const Case& c : cases) {
    Write(c.name, c.text);
    // Both ways of loading run on the same file, nine cases twice, and the open scene must come
    // through all 18 attempts unchanged.
    for (bool async : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (async ? " async" : " at the end of the frame"));
      {
        std::lock_guard lock(mutex_);
        errors_.clear();
      }
      std::shared_ptr<SceneLoadOperation> op;
      if (async) {
        op = SceneManager::LoadSceneAsync(c.name);
        ASSERT_NE(op, nullptr);
      } else {
        // The request is accepted even for a broken file; its content is judged only when the load
        // is carried out.
        ASSERT_TRUE(SceneManager::LoadScene(c.name));
      }
      Frames(3);
      if (op) {
        EXPECT_TRUE(op->isDone());
        EXPECT_TRUE(op->failed());
      }
      const std::vector<std::string> errors = Errors();
      // Exactly one error, so the failure is neither swallowed nor reported twice. It is an ASSERT
      // because errors[0] is read next.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("Loading the scene '" + std::string(c.name) + "' failed"), std::string::npos)
          << errors[0];
      EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
      // Everything open stays, nothing of the broken file is left, nothing woke or went.
      EXPECT_TRUE(old_);
      EXPECT_TRUE(kept_);
      EXPECT_NE(GameObject::Find("LevelRoot"), nullptr);
      EXPECT_EQ(engine_.RootObjects().size(), open_objects);
      EXPECT_TRUE(Witness::journal().empty());
      EXPECT_EQ(SceneManager::activeSceneName(), "Level");
      EXPECT_EQ(SceneManager::sceneCount(), 1);
    }
  }
  // A file that went away after the load was asked for replaces nothing either.
  ASSERT_TRUE(SceneManager::LoadScene("Level"));
  fs::remove(folder_ / "Level.json");
  Frames(1);
  EXPECT_TRUE(old_);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
}

// The first scene is built by the caller (the runner), which asks nothing of required
// references; a scene loaded by name that sets them loads.
TEST_F(SceneManagerTest, RequiredReferencesAreAskedOfScenesLoadedByName) {
  const std::string unset = R"({"objects": [{"name": "A", "components": [{"type": "Gate"}]}]})";
  // Built directly, the Gate without its target is accepted and its object is returned. The same
  // content loaded by name fails, as the RequiredReference cases above show.
  EXPECT_EQ(SceneReader().Build(nlohmann::json::parse(unset), "first").size(), 1u);
  // The Gate on A refers to a child that stands later in the file, so the reference can be
  // resolved only once the objects it may name exist.
  Write("Set", R"({"objects": [{"name": "A", "components": [{"type": "Gate", "fields": {"target": {"ref": "/A/B"}}}],
                   "children": [{"name": "B"}]}]})");
  ASSERT_TRUE(SceneManager::LoadScene("Set"));
  Frames(1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(SceneManager::activeSceneName(), "Set");
  ASSERT_NE(GameObject::Find("A"), nullptr);
  EXPECT_EQ(GameObject::Find("A")->GetComponent<Gate>()->target.get(), GameObject::Find("A/B"));
}

}  // namespace
}  // namespace engine
