// The scene code's components as scene files carry them: every saved field of the emitter,
// the position marks as scripts then see them, sprite clips with their pictures and the clip
// number that event bindings set, the leaf's number-taking method, and bad values that are
// errors of the scene file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/persistent_call.h"
#include "scene/animation_clip_2d.h"
#include "scene/level_marks.h"
#include "scene/map_grids.h"
#include "scene/scene_classes.h"
#include "scene/scene_lua_support.h"
#include "scene/small_effects.h"

namespace AppFramework {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds objects from scene text with the engine's own component types and the scene code's both
// registered, because some scenes here mix the two, such as an Animator and a Leaf on one object.
class SceneFiles : public ::testing::Test {
 protected:
  SceneFiles() {
    engine::RegisterBuiltinComponents(registry_);
    registry_.RegisterDescribed(SceneClasses());
  }
  // Wraps the array in the outer object that the reader expects. Tests pick the returned top-level
  // objects by their position in that array. The text is parsed from memory, and level.json is
  // only a name passed along with it.
  std::vector<engine::GameObject*> Build(const std::string& objects) {
    return engine::SceneReader(registry_).Build(json::parse(R"({"objects": )" + objects + "}"), "level.json");
  }
  // Build does not mention this engine, yet its Step drives the objects that Build made, so it has
  // to be alive before a scene is read.
  engine::Engine engine_;
  engine::ComponentRegistry registry_;
  engine::LogCapture log_;
};

// Where level_components_test.cpp checks a default, the value here differs from it, such as a
// delaytime of 2 against 1, so a field that the reader skipped would show.
TEST_F(SceneFiles, EveryFieldOfTheEmitter) {
  auto tops = Build(R"([
      {"name": "Route", "components": [{"type": "Path"}]},
      {"name": "Fish"}, {"name": "School"},
      {"name": "Spawner", "components": [{"type": "Emitter", "fields": {
        "delaytime": 2, "initDelay": 0.5, "speed": 3, "event_id": 1.5, "path_idx": 4, "supplement_id": 5,
        "Fishes": [{"id": 7, "count": 3}, {"id": 8}], "limitType": true, "lively_ratio": 0.25,
        "path": {"ref": "/Route"}, "fish": {"ref": "/Fish"}, "fish_count": 6, "fish_parent": {"ref": "/School"},
        "yunsu": true, "debugspeed": 80, "minTimeScale": 0.5, "minSpeedAnim": "swim", "maxTimeScale": 2,
        "maxSpeedAnim": "dash", "accelerate": 1, "accelerateAdd": 0.125, "accelerateTickTime": 0.5,
        "maxSpeedFrame": 12, "totalFrame": 60, "frameCountEverySecond": 24}}]}])");
  const auto* e = tops[3]->GetComponent<Emitter>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->delaytime, 2);
  // Fractions such as 0.5, 0.25 and 0.125 are exact in binary, so they can be compared without a
  // tolerance.
  EXPECT_EQ(e->initDelay, 0.5f);
  EXPECT_EQ(e->speed, 3);
  EXPECT_EQ(e->event_id, 1.5f);
  EXPECT_EQ(e->path_idx, 4);
  EXPECT_EQ(e->supplement_id, 5);
  ASSERT_EQ(e->Fishes()->size(), 2u);
  EXPECT_EQ((*e->Fishes())[0].id, 7);
  EXPECT_EQ((*e->Fishes())[0].count, 3);
  // The second entry leaves out count, which then reads as 0.
  EXPECT_EQ((*e->Fishes())[1].count, 0);
  EXPECT_TRUE(e->limitType);
  EXPECT_EQ(e->lively_ratio, 0.25f);
  // References are all written as object paths, but the field's type decides what is stored: path
  // gets the Path component of /Route, fish the object itself and fish_parent the transform of
  // /School.
  EXPECT_EQ(e->path.get(), tops[0]->GetComponent<FishPath::Path>());
  EXPECT_EQ(e->fish.get(), tops[1]);
  EXPECT_EQ(e->fish_count, 6);
  EXPECT_EQ(e->fish_parent.get(), tops[2]->transform());
  EXPECT_TRUE(e->yunsu);
  EXPECT_EQ(e->debugspeed, 80);
  EXPECT_EQ(e->minTimeScale, 0.5f);
  EXPECT_EQ(e->minSpeedAnim, "swim");
  EXPECT_EQ(e->maxTimeScale, 2);
  EXPECT_EQ(e->maxSpeedAnim, "dash");
  EXPECT_EQ(e->accelerate, 1);
  EXPECT_EQ(e->accelerateAdd, 0.125f);
  EXPECT_EQ(e->accelerateTickTime, 0.5f);
  EXPECT_EQ(e->maxSpeedFrame, 12);
  EXPECT_EQ(e->totalFrame, 60);
  EXPECT_EQ(e->frameCountEverySecond, 24);
}

// Each scene has one bad value: text for a number, a reference to an object that is not there, a
// cell value beyond 32 bits, a number for a name, a clip with only a speed, and a picture path
// that starts by going up a folder. Cut to 32 bits, 4294967296 would turn into 0 and pass for an
// ordinary cell, so it has to be refused.
TEST_F(SceneFiles, BadValuesAreErrorsOfTheSceneFile) {
  const char* bad[] = {
      R"([{"name": "E", "components": [{"type": "Emitter", "fields": {"Fishes": [{"id": "seven"}]}}]}])",
      R"([{"name": "E", "components": [{"type": "Emitter", "fields": {"fish_parent": {"ref": "/Nowhere"}}}]}])",
      R"([{"name": "G", "components": [{"type": "MapGrids", "fields": {"grids": [1, 4294967296]}}]}])",
      R"([{"name": "M", "components": [{"type": "PositionSign", "fields": {"Signs": [{"name": 3}]}}]}])",
      R"([{"name": "A", "components": [{"type": "AnimationClip2DPlay", "fields": {"animations": [{"speed": 2}]}}]}])",
      R"([{"name": "A", "components": [{"type": "AnimationClip2DPlay", "fields": {"animations": [{"frames": ["../up.png"]}]}}]}])",
  };
  for (const char* objects : bad) {
    SCOPED_TRACE(objects);
    EXPECT_THROW(Build(objects), engine::SceneError);
  }
}

class SceneMarks : public lua_test::LuaStateTest {
 protected:
  SceneMarks() : LuaStateTest(&lua_test::BindSceneClasses) {}
};

TEST_F(SceneMarks, ScriptsSeeTheMarksAndTheFoldoutOfTheSceneFile) {
  StartState();
  // The scene code's classes are enough here, since PositionSign is the only component in the
  // scene.
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(SceneClasses());
  auto tops = engine::SceneReader(registry).Build(json::parse(R"({"objects": [{"name": "marks", "components": [
      {"type": "PositionSign", "fields": {"objectSettingsFoldout": true,
        "Signs": [{"name": "gate", "localPosition": [1, 2, 3]}, {"localPosition": [4, 5, 6]}]}}]}]})"),
                                                  "level.json");
  Run("sign = engine.GameObject.Find('marks'):GetComponent('PositionSign')");
  EXPECT_EQ(Eval("tostring(sign.objectSettingsFoldout) .. ' ' .. sign.Signs.Count"), "true 2");
  // Unlike a Lua table, the list counts from 0: Get(0) is gate, and Get(1) is the mark without a
  // name, which reads as nil.
  EXPECT_EQ(Eval("sign.Signs:Get(0).name .. ' ' .. sign.Signs:Get(0).localPosition.z"), "gate 3");
  EXPECT_EQ(Eval("tostring(sign.Signs:Get(1).name) .. ' ' .. sign.Signs:Get(1).localPosition.x"), "nil 4");
}

// Writes the pictures f0.png to f3.png, 1 to 4 pixels wide, and removes them afterwards. A test
// can thus tell the shown frame from its width: 3 means f2.png.
class SpriteClipsInScenes : public SceneFiles {
 protected:
  SpriteClipsInScenes() {
    // The process id keeps test processes that share the temporary directory from overwriting or
    // removing each other's pictures.
    folder_ = fs::path(::testing::TempDir()) / ("clips-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    for (int i = 0; i < 4; ++i) {
      engine::Image picture = engine::Image::Blank(i + 1, 1);  // each frame told apart by its width
      std::vector<uint8_t> png = engine::EncodePng(picture);
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before a scene reads it. Binary mode keeps the PNG bytes from being changed by newline
      // conversion.
      std::ofstream(folder_ / ("f" + std::to_string(i) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The picture names in the scenes are relative to this folder, so it has to be set before
    // Build is called.
    registry_.set_picture_folder(folder_);
  }
  ~SpriteClipsInScenes() override { fs::remove_all(folder_); }
  // The width of the frame the renderer shows (0 for none).
  int Shown() const {
    const engine::Sprite* s = renderer_->sprite();
    return s ? static_cast<int>(s->rect().width) : 0;
  }
  fs::path folder_;
  // Shown dereferences this without a check, so a test has to set it after Build and before the
  // first call.
  engine::SpriteRenderer* renderer_ = nullptr;
};

// Slot 0 holds f0, slot 1 is empty and slot 2 holds f1 and f2, half a second each and without
// looping. The stored number is 1, Button passes 2 and Stop passes -1.
TEST_F(SpriteClipsInScenes, TheStoredClipPlaysAndBindingsSelectAnother) {
  auto tops = Build(R"([
      {"name": "Fish", "components": [{"type": "SpriteRenderer", "fields": {"spriteFile": "f3.png"}},
        {"type": "AnimationClip2DPlay", "fields": {"spriteRenderer": {"ref": "/Fish"}, "nowPlayAnimation": 1,
          "animations": [{"frames": ["f0.png"]}, null,
                         {"frames": ["f1.png", "f2.png"], "frameDelayTime": 0.5, "loop": false}]}}]},
      {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": [
        {"target": {"ref": "/Fish"}, "component": "AnimationClip2DPlay", "method": "PlayAnimation", "argument": 2}]}}]},
      {"name": "Stop", "components": [{"type": "EventBinding", "fields": {"onClick": [
        {"target": {"ref": "/Fish"}, "component": "AnimationClip2DPlay", "method": "PlayAnimation", "argument": -1}]}}]}])");
  renderer_ = tops[0]->GetComponent<engine::SpriteRenderer>();
  auto* player = tops[0]->GetComponent<AnimationClip2DPlay>();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->animations);
  ASSERT_EQ(player->animations->size(), 3u);
  EXPECT_FALSE((*player->animations)[1]);
  EXPECT_EQ(player->PlayAnimation(), 1);  // the stored number: an empty slot plays nothing
  // The renderer keeps f3.png, 4 pixels wide, because the selected slot has no clip that could
  // replace it.
  engine_.Step(0.5f);
  EXPECT_EQ(Shown(), 4);

  // The click passes 2 to the component, and the call without a number then reports 2 as the
  // selected clip.
  tops[1]->GetComponent<engine::EventBinding>()->OnPointerClick(nullptr);
  EXPECT_EQ(player->PlayAnimation(), 2);
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    // A step lasts exactly one frame delay, so the first already goes from f1, width 2, to f2,
    // width 3. If the clip looped, width 2 would turn up again.
    engine_.Step(0.5f);
    shown.push_back(Shown());
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 3, 3}));  // steps to its second frame, then stops there

  // The number -1 selects no clip: playing ends and the renderer gets f3.png back.
  tops[2]->GetComponent<engine::EventBinding>()->OnPointerClick(nullptr);
  EXPECT_FALSE(player->play);
  EXPECT_EQ(Shown(), 4);  // the sprite it showed when it woke
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0u);
}

// SetGrowTimeScale can be reached by a click binding and by an animation event, and both ways must
// end in the same Animator parameter. The event comes second with another number, so reading 2
// shows that it replaced the 0.5 of the click.
TEST_F(SceneFiles, TheLeafsTimeScaleFromABindingAndFromAnAnimationEvent) {
  auto tops = Build(R"([
      {"name": "Leaf", "components": [{"type": "Animator"}, {"type": "Leaf", "fields": {"animator": {"ref": "/Leaf"}}}]},
      {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": [
        {"target": {"ref": "/Leaf"}, "component": "Leaf", "method": "SetGrowTimeScale", "argument": 0.5}]}}]}])");
  auto* animator = tops[0]->GetComponent<engine::Animator>();
  // Parameters are looked up by the hash of their name, so this spelling has to match the one that
  // Leaf writes to.
  const int32_t timescale = engine::Animator::StringToHash("timescale");
  tops[1]->GetComponent<engine::EventBinding>()->OnPointerClick(nullptr);
  EXPECT_EQ(animator->GetFloat(timescale), 0.5f);
  // The last member of the event, 2, is the number that reaches the method, not the 0 before it.
  EXPECT_TRUE(engine::SendAnimationEvent(tops[0], engine::AnimationEvent{0, "SetGrowTimeScale", "", 0, 2}));
  EXPECT_EQ(animator->GetFloat(timescale), 2);
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace AppFramework
