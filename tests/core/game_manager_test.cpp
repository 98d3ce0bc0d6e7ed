// The end of start-up: the managers installed on "GameManager" in their order, the script
// "Main" started, the screen capture for scripts, and the game manager's destruction.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/boot_support.h"
#include "core/game_begin.h"
#include "core/game_manager.h"
#include "core/lua_manager.h"
#include "platform/engine/base/application.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/scene_manager.h"
#include "platform/lua/luart.h"
#include "resources/location_manager.h"
#include "resources/resource_manager.h"
#include "resources/timer_manager.h"
#include "resources/web_request_manager.h"

namespace boot_test {
namespace {

using AppFramework::GameManager;
using AppFramework::LuaManager;
using engine::LogLevel;

// A booted game on the simulated phone.
class StartedGame : public BootTest {
 protected:
  // Each test starts from a finished boot. The failure is checked before Instanse so that a broken
  // start-up reports its own message. A fatal failure here keeps the test body from running, so
  // the tests use Instanse without a null check.
  void SetUp() override {
    BootTest::SetUp();
    Install(MakeInput(1, 1));
    LoadBoot();
    RunBoot();
    ASSERT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
    ASSERT_TRUE(GameManager::Instanse());
  }

  // Asks Instanse anew on each call and dereferences it, so it must not be called once the game
  // manager is destroyed.
  engine::GameObject* managers() const { return GameManager::Instanse()->gameObject(); }
  // Each call makes a new function, but they all count in the one global captured of the game's
  // state. It starts as nil, which the function takes as 0, so the first call leaves 1.
  luart::LuaFunction LuaCounter() {
    return LuaManager::Instanse()->state()->DoString("return function() captured = (captured or 0) + 1 end")[0].AsFunction();
  }
  // Needs the Lua state open. A result that is no number gives -1, which no count of calls can
  // equal.
  int Captured() {
    auto results = LuaManager::Instanse()->state()->DoString("return captured or 0");
    return static_cast<int>(results[0].AsNumber().value_or(-1));
  }
};

TEST_F(StartedGame, InstallsTheManagersInTheirOrderAndRunsMain) {
  std::vector<std::string> names;
  for (engine::Component* c : managers()->GetComponents<engine::Component>()) {
    // The two components that are not managers are dropped. The comparison below is exact, so a
    // new component on this object fails the test until it is listed or dropped here.
    if (c->TypeName() != "Transform" && c->TypeName() != "LuaLooper") names.push_back(c->TypeName());
  }
  // Each manager wakes as it is added, so this is also the order in which they woke.
  EXPECT_EQ(names, (std::vector<std::string>{"LocationManager", "WebRequestManager", "TimerManager", "LuaManager",
                                             "ResourceManager", "GameManager"}));
  EXPECT_EQ(managers()->name(), "GameManager");
  EXPECT_EQ(AppFramework::GameBegin::AppGameManager(), managers());
  EXPECT_EQ(AppFramework::LocationManager::Instanse(), managers()->GetComponent<AppFramework::LocationManager>());
  EXPECT_EQ(AppFramework::WebRequestManager::Instanse(), managers()->GetComponent<AppFramework::WebRequestManager>());
  EXPECT_EQ(AppFramework::TimerManager::Instanse(), managers()->GetComponent<AppFramework::TimerManager>());
  EXPECT_EQ(LuaManager::Instanse(), managers()->GetComponent<LuaManager>());
  EXPECT_EQ(AppFramework::ResourceManager::Instanse(), managers()->GetComponent<AppFramework::ResourceManager>());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_TRUE(MainRan());
}

TEST_F(StartedGame, DestroyingTheGameManagerClosesTheLuaState) {
  // The boot may have unloaded assets already, so only the increase is checked.
  const int unloads = device().unloadUnusedAssetsCount();
  // The whole object goes, and LuaManager with it, which is why both Instanse calls end as null.
  engine::DestroyImmediate(managers());
  EXPECT_EQ(LuaManager::Instanse(), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "~GameManager was destroyed"));
  EXPECT_EQ(device().unloadUnusedAssetsCount(), unloads + 1);
  EXPECT_EQ(GameManager::Instanse(), nullptr) << "absent once destroyed, never dangling";
}

// Lua sees the manager through a presence-aware handle: once the engine frees it, Instanse
// reads nil instead of a dangling object.
TEST_F(StartedGame, InstanseReadsNilInLuaOnceTheManagerIsDestroyed) {
  // A state of its own: destroying the manager closes the game's.
  luart::LuaState state;
  luart::LuaBinder::Current()->Bind(state);
  EXPECT_EQ(*state.DoString("return tostring(AppFramework.GameManager.Instanse ~= nil)")[0].AsString(), "true");
  // Only the component is destroyed here, not its object; the script's next read of Instanse must
  // notice that by itself.
  engine::DestroyImmediate(GameManager::Instanse());
  EXPECT_EQ(*state.DoString("return tostring(AppFramework.GameManager.Instanse)")[0].AsString(), "nil");
}

// A script calling OnResourceInited again gets a Lua error it can catch; only the boot's own
// call is a fatal start-up failure.
TEST_F(StartedGame, AFailingOnResourceInitedFromLuaIsALuaError) {
  luart::LuaState* state = LuaManager::Instanse()->state();
  // Both the global and the require cache are cleared; with package.loaded.Main left in place, a
  // require would return the old module and never look for the file removed below.
  state->DoString("Main = nil; package.loaded.Main = nil");
  fs::remove_all(DataPath() / "lua");
  auto results = state->DoString(
      "local ok, err = pcall(function() AppFramework.GameManager.Instanse:OnResourceInited() end)\n"
      "return tostring(ok), tostring(err)");
  EXPECT_EQ(*results[0].AsString(), "false");
  EXPECT_NE(results[1].AsString()->find("the script Main failed"), std::string::npos) << *results[1].AsString();
  EXPECT_FALSE(engine::Application::Failed()) << engine::Application::FailureMessage();
}

// The managers live for the whole run: a load that replaces the open scene keeps the
// "GameManager" object with every manager and the started Lua state, and the scripts go on.
TEST_F(StartedGame, ASceneLoadKeepsTheManagersAndTheLuaState) {
  WriteText(root_ / "scenes" / "Level.json", R"({"objects": [{"name": "LevelObj"}, {"name": "GameManager"}]})");
  engine::SceneManager::SetSceneFolder(root_ / "scenes");
  // Handles instead of plain pointers: after the load they can be tested for whether their object
  // still exists.
  engine::Handle<GameManager> manager(GameManager::Instanse());
  engine::Handle<engine::GameObject> screen(engine::GameObject::Find("Screen"));
  luart::LuaState* state = LuaManager::Instanse()->state();
  state->DoString("ticks = 0; AppFramework.TimerManager.Instanse:addSchedule(0.05, -1, function() ticks = ticks + 1 end)");
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
  Step(1);
  // The folder is static state; it is set back before the assertions below, which may end the test
  // early.
  engine::SceneManager::SetSceneFolder({});
  ASSERT_NE(engine::GameObject::Find("LevelObj"), nullptr);
  EXPECT_FALSE(screen) << "the boot scene was replaced";
  ASSERT_TRUE(manager);
  EXPECT_EQ(GameManager::Instanse(), manager.get());
  EXPECT_EQ(LuaManager::Instanse()->state(), state);
  EXPECT_EQ(AppFramework::GameBegin::AppGameManager(), manager->gameObject()) << "not the level's namesake";
  EXPECT_FALSE(log_.Contains(LogLevel::Info, "~GameManager was destroyed"));
  Step(30);
  // The count can grow only if the schedule, its Lua function and the state all outlived the load.
  // A missing number counts as 0 and fails.
  EXPECT_GT(static_cast<int>(state->DoString("return ticks")[0].AsNumber().value_or(0)), 5);
}

// Built on BootTest, because the SetUp of StartedGame already demands a boot that succeeds.
TEST_F(BootTest, ABootSceneWithoutGameManagerObjectFailsTheStartUp) {
  Install(MakeInput(1, 1));
  // Removes the third entry by its position, so the test depends on the order of objects in the
  // boot scene.
  LoadBoot([](nlohmann::json& scene) { scene["objects"].erase(2); });
  RunBoot();
  EXPECT_TRUE(engine::Application::Failed());
  EXPECT_NE(engine::Application::FailureMessage().find("\"GameManager\""), std::string::npos);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "\"GameManager\""));
}

// ---- CaptureScreen

struct CaptureCase {
  const char* file;
  bool jpeg;
  // GoogleTest prints the parameter through this; otherwise it would show the raw bytes of the
  // struct.
  friend void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.file; }
};

class Capture : public StartedGame, public ::testing::WithParamInterface<CaptureCase> {};

// With the start position 0, rfind can match only at the very beginning, so this is a prefix test.
// Empty content matches neither format.
bool IsJpeg(const std::string& bytes) { return bytes.rfind("\xFF\xD8\xFF", 0) == 0; }
bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0; }

TEST_P(Capture, EncodesByTheExtension) {
  const fs::path path = root_ / "captures" / GetParam().file;
  // Content that is neither JPEG nor PNG, so a file left untouched could not pass the checks
  // below.
  WriteText(path, "an older capture");
  GameManager::Instanse()->CaptureScreen(path.string(), std::nullopt);
  EXPECT_FALSE(fs::exists(path)) << "an older file is removed at once";
  Step(3);
  const std::string bytes = ReadText(path);
  EXPECT_EQ(IsJpeg(bytes), GetParam().jpeg);
  EXPECT_EQ(IsPng(bytes), !GetParam().jpeg);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// The last extension decides, and of these cases only jpg, in upper or lower case, gives JPEG:
// shot.jpg.png, shot.jpeg and the name without an extension all become PNG. Cases are named by
// index because test names may not contain the dots of the file names.
INSTANTIATE_TEST_SUITE_P(, Capture,
                         ::testing::Values(CaptureCase{"shot.jpg", true}, CaptureCase{"shot.JPG", true},
                                           CaptureCase{"shot.jPg", true}, CaptureCase{"shot.jpeg", false},
                                           CaptureCase{"shot.png", false}, CaptureCase{"shot.jpg.png", false},
                                           CaptureCase{"shot", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(StartedGame, ACaptureCallsItsCallbackOnceAndReleasesIt) {
  const fs::path path = root_ / "shot.png";
  luart::LuaFunction callback = LuaCounter();
  GameManager::Instanse()->CaptureScreen(path.string(), callback);
  Step(1);
  EXPECT_EQ(Captured(), 0) << "the file is written a frame after the frame is read";
  Step(2);
  EXPECT_TRUE(IsPng(ReadText(path)));
  EXPECT_EQ(Captured(), 1);
  EXPECT_FALSE(callback.IsAlive()) << "released after the call";
}

TEST_F(StartedGame, TwoCapturesOfOneFrameSeeTheSamePicture) {
  GameManager::Instanse()->CaptureScreen((root_ / "a.png").string(), std::nullopt);
  GameManager::Instanse()->CaptureScreen((root_ / "b.png").string(), std::nullopt);
  Step(3);
  EXPECT_EQ(ReadText(root_ / "a.png"), ReadText(root_ / "b.png"));
}

TEST_F(StartedGame, ACaptureAfterTheLuaStateClosedWritesTheFileAndCallsNothing) {
  const fs::path path = root_ / "late.jpg";
  luart::LuaFunction callback = LuaCounter();
  GameManager::Instanse()->CaptureScreen(path.string(), callback);
  // Closed between the request and the first step, while the capture is still pending. Captured()
  // cannot be used afterwards, so the logs have to show that no call was tried.
  LuaManager::Instanse()->Close();
  Step(3);
  EXPECT_TRUE(IsJpeg(ReadText(path)));
  EXPECT_FALSE(callback.IsAlive());
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u) << "nothing tried to call the dead function";
  EXPECT_EQ(log_.Count(LogLevel::Exception), 0u);
}

}  // namespace
}  // namespace boot_test
