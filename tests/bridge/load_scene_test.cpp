/*
 * Loads scenes on request from Lua and checks when the new scene opens and when the script's
 * function is called. The fixture writes small JSON scenes to a temporary folder and points the
 * scene manager at it. A test then runs a Lua chunk on a game object, steps the engine and reads
 * globals such as done and order back. A load takes effect only as frames are stepped, so the
 * steps must come before the checks. The scene folder is static state, so the fixture resets it
 * when a test ends.
 */
#include "bridge/load_scene_ext_behaviour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bridge/bridge_support.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_manager.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::BridgeTest;
using engine::GameObject;

class LoadSceneTest : public BridgeTest {
 public:
  // Each good scene file holds one object named after its scene, for example MenuRoot in
  // Menu.json, so finding that object shows which scene is open. The streams are temporaries, so
  // each file is flushed and closed at the end of its statement, before anything loads it.
  LoadSceneTest() {
    std::random_device rd;
    folder_ = fs::temp_directory_path() / ("gh-scenes-" + std::to_string(rd()));
    fs::create_directories(folder_);
    for (const char* name : {"Menu", "Level"}) {
      std::ofstream(folder_ / (std::string(name) + ".json")) << R"({"objects": [{"name": ")" << name << R"(Root"}]})";
    }
    std::ofstream(folder_ / "Broken.json") << "{ not json";
    engine::SceneManager::SetSceneFolder(folder_);
    state_.DoString("done = 0");
  }
  ~LoadSceneTest() override {
    engine::SceneManager::SetSceneFolder({});
    fs::remove_all(folder_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(0.02f);
  }
  fs::path folder_;
};

TEST_F(LoadSceneTest, AnAsyncLoadCallsBackOnceAfterTheNewSceneIsActiveOnAKeptObject) {
  GameObject* keeper = engine_.CreateGameObject("keeper");
  GameObject* old = engine_.CreateGameObject("old");
  engine::Handle<GameObject> old_handle(old);
  // select('#', ...) counts an explicit nil too, so 0 proves that the function gets no arguments.
  // found is set inside the callback and shows that LevelRoot already exists at that moment.
  Run(keeper, "engine.Object.DontDestroyOnLoad(obj); obj:LoadSceneAsync('Level', function(...) "
              "done = done + 1; nargs = select('#', ...); found = engine.GameObject.Find('LevelRoot') ~= nil end)");
  auto* loader = keeper->GetComponent<Extends::LoadSceneExtBehaviour>();
  ASSERT_NE(loader->pendingOperation(), nullptr);
  Frames(1);
  EXPECT_NEAR(loader->pendingOperation()->progress(), 0.9f, 1e-6);
  Frames(5);
  EXPECT_EQ(Eval("done"), "1");
  EXPECT_EQ(Eval("nargs"), "0");
  EXPECT_EQ(Eval("found"), "true");
  EXPECT_FALSE(old_handle);
  EXPECT_EQ(loader->pendingOperation(), nullptr);
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "Level");
  // A second call reuses the component.
  Run(keeper, "obj:LoadSceneAsync('Menu', nil)");
  Frames(3);
  EXPECT_EQ(keeper->GetComponents<Extends::LoadSceneExtBehaviour>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find("MenuRoot"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("LevelRoot"), nullptr);
}

TEST_F(LoadSceneTest, AComponentOfTheReplacedSceneNeverCallsBack) {
  GameObject* doomed = engine_.CreateGameObject("doomed");
  // Without DontDestroyOnLoad the component goes with the old scene: the load still finishes, but
  // done stays 0.
  Run(doomed, "obj:LoadSceneAsync('Level', function() done = done + 1 end)");
  Frames(5);
  EXPECT_EQ(Eval("done"), "0");
  EXPECT_NE(engine::GameObject::Find("LevelRoot"), nullptr);
}

TEST_F(LoadSceneTest, TwoLoadsOnOneComponentEachCallTheirOwnFunctionOnce) {
  GameObject* keeper = engine_.CreateGameObject("keeper");
  // The second load is requested while the first is pending. 'ml' shows that neither function is
  // overwritten or run twice, and that they run in the order of the calls.
  Run(keeper, "engine.Object.DontDestroyOnLoad(obj); order = ''; "
              "obj:LoadSceneAsync('Menu', function() order = order .. 'm' end); "
              "obj:LoadSceneAsync('Level', function() order = order .. 'l' end)");
  Frames(6);
  EXPECT_EQ(Eval("order"), "ml");
}

TEST_F(LoadSceneTest, ALoadAfterItsComponentWasMarkedForDestructionTakesANewOne) {
  GameObject* keeper = engine_.CreateGameObject("keeper");
  Run(keeper, "engine.Object.DontDestroyOnLoad(obj); obj:LoadScene('Menu')");
  Frames(1);
  // Destroy only marks the component, which is still on the object when the next call in the chunk
  // looks for one. A load attached to it would lose its callback when the component goes.
  Run(keeper, "engine.GameObject.Destroy(obj:GetComponent('LoadSceneExtBehaviour')); "
              "obj:LoadSceneAsync('Level', function() done = done + 1 end)");
  Frames(4);
  EXPECT_EQ(Eval("done"), "1");
  EXPECT_EQ(keeper->GetComponents<Extends::LoadSceneExtBehaviour>().size(), 1u);
}

// A load that cannot start (a missing or unsafe name) and one that cannot be done (a file that is
// not a scene) each log one error line naming the scene, never call the function and release
// it, and leave the open scene as it was.
TEST_F(LoadSceneTest, ALoadThatCannotStartOrFailsReleasesItsFunctionUncalledAndSaysSoOnce) {
  std::ofstream(folder_ / "Refused.json") << R"({"objects": [{"name": "R", "components": [{"type": "Nope"}]}]})";
  GameObject* keeper = engine_.CreateGameObject("keeper");
  GameObject* stays = engine_.CreateGameObject("stays");
  engine::Handle<GameObject> stays_handle(stays);
  // held has weak values and does not keep the function alive, so after the collection held[1] is
  // nil only if the loader has let go of it.
  Run(keeper, "engine.Object.DontDestroyOnLoad(obj); held = setmetatable({}, {__mode = 'v'})");
  for (const char* bad : {"Missing", "../Menu", "", "a/b", "Broken", "Refused"}) {
    SCOPED_TRACE(bad);
    ClearLines();
    Run(keeper, std::string("local f = function() done = done + 1 end; held[1] = f; obj:LoadSceneAsync('") + bad +
                    "', f)");
    Frames(3);
    ASSERT_EQ(Lines().size(), 1u);
    // The name is searched for inside its quotes, so the empty name must show up as ''.
    EXPECT_NE(Lines()[0].find(std::string("'") + bad + "'"), std::string::npos) << Lines()[0];
    state_.DoString("collectgarbage('collect')");
    EXPECT_EQ(Eval("held[1]"), "nil");
    EXPECT_EQ(keeper->GetComponent<Extends::LoadSceneExtBehaviour>()->pendingOperation(), nullptr);
  }
  EXPECT_EQ(Eval("done"), "0");
  EXPECT_TRUE(stays_handle);
}

TEST_F(LoadSceneTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrameAndAdditiveKeepsIt) {
  GameObject* keeper = engine_.CreateGameObject("keeper");
  Run(keeper, "obj:LoadScene('Menu')");
  EXPECT_EQ(engine::GameObject::Find("MenuRoot"), nullptr);
  Frames(1);
  EXPECT_NE(engine::GameObject::Find("MenuRoot"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("keeper"), nullptr);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level", engine::LoadSceneMode::Additive));
  Frames(1);
  EXPECT_NE(engine::GameObject::Find("MenuRoot"), nullptr);
  EXPECT_NE(engine::GameObject::Find("LevelRoot"), nullptr);
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
  // A broken file is logged and replaces nothing.
  ASSERT_TRUE(engine::SceneManager::LoadScene("Broken"));
  // The call accepted 'Broken'; the failure comes out only when the frame carries out the load.
  Frames(1);
  EXPECT_TRUE(Logged("Loading the scene 'Broken' failed"));
  EXPECT_NE(engine::GameObject::Find("MenuRoot"), nullptr);
  EXPECT_NE(engine::GameObject::Find("LevelRoot"), nullptr);
}

}  // namespace
