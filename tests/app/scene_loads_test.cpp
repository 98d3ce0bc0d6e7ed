// A game through the runner across its scene loads, on the Android identity and a desktop one:
// the sample's boot scene (examples/sample-game/boot.json, copied with its pictures into a
// scratch folder beside the scenes a test loads by name), a package of one script "Main".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::BuildPackage;
using runner_test::Result;
using runner_test::RunHost;

const char* const kIdentities[] = {"android", "linux"};

// The boot scene, with `scenes` (name -> file text) beside it.
fs::path SceneFolder(const std::string& name, const std::map<std::string, std::string>& scenes) {
  const fs::path sample = fs::path(GH_SOURCE_DIR) / "examples/sample-game";
  const fs::path folder = fs::path(::testing::TempDir()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(sample / "boot.json", folder / "boot.json");
  for (const auto& entry : fs::directory_iterator(sample))
    if (entry.path().extension() == ".png") fs::copy_file(entry.path(), folder / entry.path().filename());
  for (const auto& [scene, text] : scenes) std::ofstream(folder / (scene + ".json")) << text;
  return folder;
}

// The text of the sample's boot scene.
std::string BootSceneText() {
  std::ifstream file(fs::path(GH_SOURCE_DIR) / "examples/sample-game/boot.json");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Plays `script` as the game's "Main" on the identity, for at most `frames` frames.
Result Play(const std::string& name, const char* identity, const std::string& script,
            const std::map<std::string, std::string>& scenes = {}, int frames = 600) {
  const std::string run = name + "-" + identity;
  const fs::path folder = SceneFolder(run + "-scenes", scenes);
  const std::string package = BuildPackage(run, std::nullopt, script);
  const std::string root = ::testing::TempDir() + "/" + run + "-device";
  fs::remove_all(root);
  return RunHost(std::string("run --platform ") + identity + " --scene " + (folder / "boot.json").string() +
                 " --install " + package + " --device-root " + root + " --frames " + std::to_string(frames));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What the game logged before the run ended (the scene's destruction at the end logs more).
std::string DuringTheRun(const Result& r) { return r.output.substr(0, r.output.find("INFO: ran ")); }

// The run ended well, logged each of `lines` and no error, and its game was not ended before.
void ExpectTheGameWentOn(const Result& r, std::initializer_list<const char*> lines) {
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_EQ(DuringTheRun(r).find("~GameManager was destroyed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ERROR:"), std::string::npos) << r.output;
}

const char* const kLevel = R"({"objects": [{"name": "LevelObj"}]})";

// The managers, the Lua state, the receiver and the script's kept object go on after a load by
// name; the scripts' timers and UpdateBeat run in the new scene, and a second load (at the end
// of the frame) works the same.
TEST(SceneLoads, TheGameAndItsManagersGoOnInTheLoadedScene) {
  const std::string script = R"lua(
    local Util = AppFramework.Util
    local manager, lua = AppFramework.GameManager.Instanse, AppFramework.LuaManager.Instanse
    local timers = AppFramework.TimerManager.Instanse
    local keep = engine.GameObject.New("Keep"); engine.Object.DontDestroyOnLoad(keep)
    keep:LoadSceneAsync("Level", function()
      print("loaded", engine.GameObject.Find("LevelObj") ~= nil)
      Util.Log("after the load: the same managers " .. tostring(AppFramework.GameManager.Instanse == manager
        and AppFramework.LuaManager.Instanse == lua and AppFramework.TimerManager.Instanse == timers
        and manager.gameObject == engine.GameObject.Find("GameManager")
        and AppFramework.GameBegin.AppGameManager == manager.gameObject)
        .. ", the receiver " .. tostring(engine.GameObject.Find("AppsFlyerCallbackManager") ~= nil)
        .. ", the badge " .. tostring(engine.GameObject.Find("Badge") ~= nil))
      local frames, ticks = 0, 0
      UpdateBeat:Add(function() frames = frames + 1 end)
      timers:addSchedule(0.1, 3, function()
        ticks = ticks + 1
        if ticks < 3 then return end
        Util.Log("after the load: three timer ticks, UpdateBeat " .. (frames >= 15 and "each frame" or tostring(frames)))
        keep:LoadScene("Level")
        timers:addSchedule(0.1, 1, function()
          Util.Log("after a second load: the level " .. tostring(engine.GameObject.Find("LevelObj") ~= nil)
            .. ", kept " .. tostring(engine.GameObject.Find("Keep") ~= nil))
          engine.Application.Quit(0)
        end)
      end)
    end))lua";
  for (const char* identity : kIdentities) {
    SCOPED_TRACE(identity);
    ExpectTheGameWentOn(Play("scene-loads-go-on", identity, script, {{"Level", kLevel}}),
                        {"loaded\ttrue", "after the load: the same managers true, the receiver true, the badge false",
                         "after the load: three timer ticks, UpdateBeat each frame",
                         "after a second load: the level true, kept true"});
  }
}

// The boot scene loaded again from a kept object, by its name and as a copy of its file, and
// GameBegin.Init called by the script: no second game starts; "Main" ran once and the first
// managers, their Lua state and their timers go on.
TEST(SceneLoads, TheBootSceneLoadedAgainStartsNoSecondGame) {
  const std::string boot_text = BootSceneText();
  const std::string script = R"lua(
    local Util, App = AppFramework.Util, AppFramework
    Util.Log("the script Main starts")
    local manager, lua, timers = App.GameManager.Instanse, App.LuaManager.Instanse, App.TimerManager.Instanse
    local function same()
      return tostring(App.GameManager.Instanse == manager and App.LuaManager.Instanse == lua
        and App.TimerManager.Instanse == timers and App.GameBegin.AppGameManager == manager.gameObject)
    end
    local keep = engine.GameObject.New("Keep"); engine.Object.DontDestroyOnLoad(keep)
    keep:LoadSceneAsync("boot", function()
      timers:addSchedule(0.5, 1, function()
        Util.Log("after the boot scene again: the same game " .. same()
          .. ", the badge " .. tostring(engine.GameObject.Find("Badge") ~= nil))
        keep:LoadScene("BootCopy")
        timers:addSchedule(0.5, 1, function()
          App.GameBegin.Init()
          Util.Log("after a copy of the boot scene and Init: the same game " .. same())
          engine.Application.Quit(0)
        end)
      end)
    end))lua";
  for (const char* identity : kIdentities) {
    SCOPED_TRACE(identity);
    Result r = Play("scene-loads-boot-again", identity, script, {{"BootCopy", boot_text}});
    EXPECT_EQ(Count(r.output, "the script Main starts"), 1u) << r.output;
    ExpectTheGameWentOn(r, {"after the boot scene again: the same game true, the badge true",
                            "after a copy of the boot scene and Init: the same game true"});
  }
}

// A missing scene and files that are not scenes: each load, at the end of the frame or
// asynchronously, logs one error line naming the scene and leaves the boot scene and the game
// as they were; the asynchronous load's function is never called.
TEST(SceneLoads, ASceneThatCannotBeLoadedLeavesTheGameAsItWas) {
  // The sample's boot scene with its boot component's reference "loadingbar_di" left out.
  nlohmann::json unset = nlohmann::json::parse(BootSceneText());
  size_t left_out = 0;
  for (auto& object : unset["objects"])
    if (object.contains("components"))
      for (auto& component : object["components"])
        if (component["type"] == "Main") left_out += component["fields"].erase("loadingbar_di");
  ASSERT_EQ(left_out, 1u);
  const std::map<std::string, std::string> broken = {
      {"BadJson", "{\"objects\": [{\"name\": "},
      {"UnknownComponent", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Nope"}]}]})"},
      {"RefusedField", R"({"objects": [{"name": "A", "components": [{"type": "Image", "fields": {"nope": 1}}]}]})"},
      {"BadReference",
       R"({"objects": [{"name": "A", "components": [{"type": "Main", "fields": {"gb": {"ref": "/Nowhere"}}}]}]})"},
      {"UnsetReference", unset.dump()},
  };
  const std::string script = R"lua(
    local Util = AppFramework.Util
    local timers = AppFramework.TimerManager.Instanse
    local keep = engine.GameObject.New("Keep"); engine.Object.DontDestroyOnLoad(keep)
    local names, i = { "Missing", "BadJson", "UnknownComponent", "RefusedField", "BadReference", "UnsetReference" }, 0
    local function nextLoad()
      i = i + 1
      local name = names[i]
      if not name then return engine.Application.Quit(0) end
      keep:LoadScene(name)
      keep:LoadSceneAsync(name, function() Util.Log("called back for " .. name) end)
      timers:addSchedule(0.1, 1, function()
        Util.Log(name .. " left the game running: the badge " .. tostring(engine.GameObject.Find("Badge") ~= nil)
          .. ", the managers " .. tostring(AppFramework.GameManager.Instanse ~= nil)
          .. ", the receiver " .. tostring(engine.GameObject.Find("AppsFlyerCallbackManager") ~= nil))
        nextLoad()
      end)
    end
    nextLoad())lua";
  for (const char* identity : kIdentities) {
    SCOPED_TRACE(identity);
    Result r = Play("scene-loads-broken", identity, script, broken);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    size_t errors = 0;
    for (const char* name : {"Missing", "BadJson", "UnknownComponent", "RefusedField", "BadReference", "UnsetReference"}) {
      EXPECT_NE(r.output.find(std::string(name) + " left the game running: the badge true, the managers true, "
                                                  "the receiver true"),
                std::string::npos)
          << name << "\n" << r.output;
      // One for the load at the end of the frame, one for the asynchronous load.
      const std::string error = std::string(name) == "Missing"
                                    ? std::string("there is no scene 'Missing'")
                                    : "Loading the scene '" + std::string(name) + "' failed";
      const size_t lines = Count(r.output, error);
      EXPECT_EQ(lines, 2u) << name << "\n" << r.output;
      errors += lines;
    }
    EXPECT_EQ(Count(r.output, "ERROR:"), errors) << r.output;
    EXPECT_EQ(Count(r.output, "the reference \"loadingbar_di\" of Main on '/"), 2u) << r.output;
    EXPECT_EQ(r.output.find("called back"), std::string::npos) << r.output;
    EXPECT_EQ(DuringTheRun(r).find("~GameManager was destroyed"), std::string::npos) << r.output;
  }
}

// Get-or-add passes over a component marked for destruction: a function registered in the
// frame of the Destroy lands on a new component and keeps being called.
TEST(SceneLoads, ARegistrationAfterADestroyInTheSameFrameLastsThrough) {
  const std::string script = R"lua(
    local Util = AppFramework.Util
    local timers = AppFramework.TimerManager.Instanse
    local obj = engine.GameObject.New("Probe")
    local updates, ticks = 0, 0
    obj:Update_Lua(function() end)
    obj:addSchedule(function() end, 5, 1)
    timers:addSchedule(0.1, 1, function()
      engine.GameObject.Destroy(obj:GetComponent("UpdateExtBehaviour"))
      obj:Update_Lua(function() updates = updates + 1 end)
      engine.GameObject.Destroy(obj:GetComponent("TimerExtBehaviour"))
      obj:addSchedule(function() ticks = ticks + 1 end, 0.05, 4)
      timers:addSchedule(0.5, 1, function()
        Util.Log("Update_Lua " .. (updates >= 25 and "each frame" or tostring(updates)) .. ", ticks " .. ticks)
        engine.Application.Quit(0)
      end)
    end))lua";
  for (const char* identity : kIdentities) {
    SCOPED_TRACE(identity);
    Result r = Play("scene-loads-get-or-add", identity, script);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Update_Lua each frame, ticks 4"), std::string::npos) << r.output;
  }
}

// The runner does not report success for a game whose scripts are gone.
TEST(Runner, ALuaStateThatClosesBeforeTheEndOfTheRunFailsIt) {
  struct Case {
    const char* what;
    const char* script;
    int exit_code;
  };
  const Case cases[] = {
      {"the GameManager object destroyed",
       "AppFramework.TimerManager.Instanse:addSchedule(0.5, 1, function() "
       "engine.GameObject.Destroy(engine.GameObject.Find('GameManager')) end)",
       1},
      {"the host closed by a script",
       "AppFramework.TimerManager.Instanse:addSchedule(0.5, 1, function() AppFramework.LuaManager.Instanse:Close() end)",
       1},
      // Closed in the frame the state started in, before the runner saw it open.
      {"the host closed by Main itself", "AppFramework.LuaManager.Instanse:Close()", 1},
      {"the GameManager object destroyed by Main itself",
       "engine.GameObject.Destroy(engine.GameObject.Find('GameManager'))", 1},
      {"the run's own end", "AppFramework.Util.Log('script Main runs')", 0},
      {"Application.Quit, then the managers go",
       "engine.Application.Quit(0); engine.GameObject.Destroy(engine.GameObject.Find('GameManager'))", 0},
  };
  for (const char* identity : kIdentities) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(identity) + ": " + c.what);
      Result r = Play("runner-lua-closes", identity, c.script, {}, 120);
      EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
      const size_t at = r.output.find("ERROR: the Lua state closed at frame ");
      EXPECT_EQ(at != std::string::npos, c.exit_code != 0) << r.output;
      if (at == std::string::npos) continue;
      // At the frame of the close, and the run ends there.
      const int frame = std::stoi(r.output.substr(at + std::string("ERROR: the Lua state closed at frame ").size()));
      EXPECT_NE(r.output.find("ran " + std::to_string(frame) + " frames"), std::string::npos) << r.output;
      EXPECT_LT(frame, 120);
    }
  }
}

// On the Android identity the runner starts the stand-ins of the attribution plugin and of the
// ad SDK: the game's Init, an ad load and show, and the plugin's banner answer reach the script;
// a desktop identity has no such SDK, and the calls are errors the script can catch.
TEST(Runner, TheDeviceSdksAnswerTheGameOnAndroidFromTheirThreads) {
  const std::string script = R"lua(
    local Util = AppFramework.Util
    local ok, err = pcall(function()
      local sdk = AppsFlyerNS.AppsFlyerSDK.GetInstance()
      sdk:Init(function() Util.Log("sdk: Init succeeded") end, function(r) Util.Log("sdk: Init failed " .. r.message) end)
      local ads = ATSDK.ATCallbackListener.New()
      ads.OnRewardedVideoAdLoaded_Lua = function(p) Util.Log("sdk: loaded " .. p); ATSDK.ATRewardedVideo.showAd(p) end
      ads.OnReward_Lua = function(p) Util.Log("sdk: rewarded " .. p) end
      ads.OnRewardedVideoAdPlayClosed_Lua = function(p, rewarded)
        Util.Log("sdk: closed " .. p .. " " .. tostring(rewarded))
        engine.Application.Quit(0)
      end
      ATSDK.ATRewardedVideo.setListener(ads)
      ATSDK.ATRewardedVideo.loadAd("level-end")
    end)
    if not ok then
      Util.Log("sdk: none here (" .. tostring(err):match("^[^\n]*") .. ")")
      engine.Application.Quit(0)
    end)lua";
  Result android = Play("runner-sdks", "android", script);
  EXPECT_EQ(android.exit_code, 0) << android.output;
  for (const char* line : {"INFO: device SDKs: the attribution plugin", "sdk: Init succeeded", "sdk: loaded level-end",
                           "sdk: rewarded level-end", "sdk: closed level-end true"})
    EXPECT_NE(android.output.find(line), std::string::npos) << line << "\n" << android.output;
  Result desktop = Play("runner-sdks", "linux", script);
  EXPECT_EQ(desktop.exit_code, 0) << desktop.output;
  EXPECT_EQ(desktop.output.find("device SDKs"), std::string::npos) << desktop.output;
  EXPECT_NE(desktop.output.find("sdk: none here ("), std::string::npos) << desktop.output;
}

}  // namespace
