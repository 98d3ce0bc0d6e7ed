// Small effects: the white flash and its shared material (timing on game time, one instance
// for every sprite, deactivation mid-flash, missing renderer and shader), the leaf's fall
// (side, offsets and power, relative jump, animator calls, missing pieces), the pot's tints, and
// the effects reached from a scene file's event bindings and animation events.
#include "scene/small_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/builtin_components.h"
#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/tween.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/random.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/time.h"
#include "platform/engine/ui/persistent_call.h"
#include "scene/level_components_lua.h"
#include "scene/scene_classes.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogLevel;
using engine::Material;
using engine::SpriteRenderer;
using engine::Vector3;

// One step leaves a flash running at 0.03125 s, and a second brings it to 0.0625 s, past 0.05. The
// tests below count on this: one step is mid-flash, two steps are after its end.
constexpr float kFrame = 1.0f / 32;  // exact in binary: 0.05 s ends in the second frame

// The caller owns the material. A renderer is handed only the raw pointer, so a test keeps the
// result in a local for as long as it compares what the sprite shows.
std::unique_ptr<Material> OwnMaterial(const std::string& name) {
  return std::make_unique<Material>(name, "Sprites/Default", Material::Properties<float>{},
                                    Material::Properties<engine::Color>{},
                                    Material::Properties<Handle<engine::Texture2D>>{});
}

// The engine and the log are new for each test, but the shader registry and the shared flash
// material are static and outlive a test. That is why the tests register the shader themselves
// instead of relying on an earlier one.
class SmallEffects : public ::testing::Test {
 protected:
  // A sprite object with its own material and a WhiteFlash, started.
  WhiteFlash* FlashingSprite(const std::string& name, Material* material) {
    GameObject* o = engine_.CreateGameObject(name);
    // The renderer has to be there before the step below, because the flash looks it up at its
    // start and not when it is added.
    o->AddComponent<SpriteRenderer>()->set_material(material);
    auto* flash = o->AddComponent<WhiteFlash>();
    engine_.Step(kFrame);  // start
    return flash;
  }
  // Reads the renderer from the object and not through the flash's own reference, so it reports
  // what is really drawn. It needs a renderer on the same object as the flash; one on a child
  // would not be found here.
  static Material* Shown(WhiteFlash* flash) { return flash->gameObject()->GetComponent<SpriteRenderer>()->material(); }

  engine::Engine engine_;
  engine::LogCapture log_;
};

// First in this file: the shared material is built once per process, so the missing shader
// is seen only before any flash found it.
TEST_F(SmallEffects, AMissingShaderIsAnErrorAndALaterFlashFindsIt) {
  // Taking the shader out of the registry makes the lookup fail whatever was registered before.
  engine::Shader::Unregister(StaticColorSpriteMaterial::kShaderName);
  auto own = OwnMaterial("own");
  WhiteFlash* flash = FlashingSprite("fish", own.get());
  flash->DoWhiteFlash();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "the shader 'Sprites/Sprite-StaticColor' is missing"));
  EXPECT_EQ(Shown(flash), own.get());
  // The failed attempt must leave the flag clear. If it stayed set, the second DoWhiteFlash below
  // would be ignored as a repeat and the shader would not be looked up again.
  EXPECT_FALSE(flash->flashing);
  EXPECT_EQ(StaticColorSpriteMaterial::flashShader(), nullptr);

  // A failed lookup is not remembered: once the shader is registered, the next flash builds the
  // shared material from it, without a new object or a restart.
  engine::Shader* shader = engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  flash->DoWhiteFlash();
  ASSERT_NE(StaticColorSpriteMaterial::Shared(), nullptr);
  EXPECT_EQ(Shown(flash), StaticColorSpriteMaterial::Shared());
  EXPECT_EQ(StaticColorSpriteMaterial::Shared()->shader(), shader);
  EXPECT_EQ(StaticColorSpriteMaterial::flashShader(), shader);
}

TEST_F(SmallEffects, AFlashLastsFiveHundredthsOfGameTimeAndIgnoresASecondOne) {
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  auto own = OwnMaterial("own");
  WhiteFlash* flash = FlashingSprite("fish", own.get());
  Material* shared = StaticColorSpriteMaterial::Shared();
  ASSERT_NE(shared, nullptr);

  flash->DoWhiteFlash();
  EXPECT_EQ(Shown(flash), shared);
  // Five steps are 0.15625 s of unscaled time, about three times the flash's length. A flash timed
  // on real time would be over by then.
  engine::Time::set_timeScale(0);  // game time stands still, and so does the flash
  for (int i = 0; i < 5; ++i) engine_.Step(kFrame);
  EXPECT_EQ(Shown(flash), shared);
  engine::Time::set_timeScale(1);
  engine_.Step(kFrame);  // 0.03125 s
  // If this call restarted the timer, the flash would end at 0.03125 + 0.05 = 0.08125 s and the
  // sprite would still be white at 0.0625 s, where the check below expects its own material. The
  // coroutine count shows that no second one was started either.
  flash->DoWhiteFlash();  // ignored: the running flash keeps its end
  EXPECT_EQ(flash->runningCoroutineCount(), 1u);
  engine_.Step(kFrame);  // 0.0625 s
  EXPECT_EQ(Shown(flash), own.get());
  EXPECT_FALSE(flash->flashing);

  // Checked after one step and again after two, so that a leftover of the first flash, which would
  // cut this one short, shows up.
  flash->DoWhiteFlash();  // after the end: a new flash
  EXPECT_EQ(Shown(flash), shared);
  engine_.Step(kFrame);
  EXPECT_EQ(Shown(flash), shared);
  engine_.Step(kFrame);
  EXPECT_EQ(Shown(flash), own.get());
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SmallEffects, TwoSpritesShowOneSharedMaterialAndGetTheirOwnBack) {
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  auto a_own = OwnMaterial("a");
  auto b_own = OwnMaterial("b");
  // Making the second sprite steps the engine too, so both flashes are requested only after both
  // objects exist. They then start at the same game time and end in the same step.
  WhiteFlash* a = FlashingSprite("a", a_own.get());
  WhiteFlash* b = FlashingSprite("b", b_own.get());
  a->DoWhiteFlash();
  b->DoWhiteFlash();
  ASSERT_NE(Shown(a), nullptr);
  EXPECT_EQ(Shown(a), Shown(b));
  EXPECT_EQ(Shown(a), StaticColorSpriteMaterial::Shared());
  engine_.Step(kFrame);
  engine_.Step(kFrame);
  // Different materials per sprite reveal a mix-up: if the original were remembered in one shared
  // place, both sprites would get the same one back.
  EXPECT_EQ(Shown(a), a_own.get());
  EXPECT_EQ(Shown(b), b_own.get());
}

TEST_F(SmallEffects, DeactivatedMidFlashShowsItsMaterialAndFlashesAgainWhenBack) {
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  auto own = OwnMaterial("own");
  WhiteFlash* flash = FlashingSprite("fish", own.get());
  flash->DoWhiteFlash();
  // Deactivating stops the coroutine that would have put the material back, so the material has to
  // be restored right here. No step runs before the checks, which shows that it happens at once.
  flash->gameObject()->SetActive(false);
  EXPECT_EQ(Shown(flash), own.get());
  EXPECT_EQ(flash->runningCoroutineCount(), 0u);
  flash->gameObject()->SetActive(true);
  // The stopped coroutine could not clear the flag at its end, so coming back must do it;
  // otherwise the object would refuse further flashes.
  EXPECT_FALSE(flash->flashing);
  flash->DoWhiteFlash();
  EXPECT_EQ(Shown(flash), StaticColorSpriteMaterial::Shared());
  engine_.Step(kFrame);
  engine_.Step(kFrame);
  // This also shows that the second flash remembered the sprite's own material and not the shared
  // one left from the interrupted flash.
  EXPECT_EQ(Shown(flash), own.get());
}

TEST_F(SmallEffects, TheFlashUsesTheFirstSpriteOfTheObjectOrItsActiveChildren) {
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  GameObject* root = engine_.CreateGameObject("root");
  // The inactive child is made before the active one, so a search that counted inactive objects
  // would find it first. The root has no renderer of its own, which forces the search down to the
  // children.
  GameObject* hidden = engine_.CreateGameObject("hidden", root);
  hidden->SetActive(false);
  auto* hidden_sprite = hidden->AddComponent<SpriteRenderer>();
  GameObject* child = engine_.CreateGameObject("child", root);
  auto* child_sprite = child->AddComponent<SpriteRenderer>();
  auto* flash = root->AddComponent<WhiteFlash>();
  engine_.Step(kFrame);
  EXPECT_EQ(flash->spriteRenderer.get(), child_sprite);
  flash->DoWhiteFlash();
  EXPECT_EQ(child_sprite->material(), StaticColorSpriteMaterial::Shared());
  EXPECT_EQ(hidden_sprite->material(), nullptr);
}

TEST_F(SmallEffects, AMissingRendererIsAnErrorLineNeverACrash) {
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  const char* line = "WhiteFlash on 'bare': the sprite renderer is missing";
  GameObject* bare = engine_.CreateGameObject("bare");
  auto* flash = bare->AddComponent<WhiteFlash>();
  engine_.Step(kFrame);
  flash->DoWhiteFlash();
  // The whole list is compared, so the start in the step above must stay silent about the missing
  // renderer; the line comes from the flash.
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{line});
  EXPECT_TRUE(flash->flashing);  // stays set until the next enable
  flash->DoWhiteFlash();
  // The flag is still set, so the second call returns before it reaches the renderer and adds no
  // line.
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  // Disabling tries to put the material back, which needs the renderer, and so logs a second line.
  flash->set_enabled(false);
  EXPECT_EQ(log_.Count(LogLevel::Error), 2u);
  flash->set_enabled(true);
  EXPECT_FALSE(flash->flashing);

  // Disabled before its start: the renderer was never looked up.
  log_.Clear();
  GameObject* early = engine_.CreateGameObject("early");
  early->AddComponent<SpriteRenderer>();
  // No step runs between adding and disabling, so the line appears although the object does have a
  // renderer.
  early->AddComponent<WhiteFlash>()->set_enabled(false);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "WhiteFlash on 'early': the sprite renderer is missing"));

  // The renderer destroyed during a flash: the end of the flash says so.
  log_.Clear();
  auto own = OwnMaterial("own");
  WhiteFlash* gone = FlashingSprite("gone", own.get());
  gone->DoWhiteFlash();
  // The sprite goes away while the coroutine waits. Two steps carry the flash past 0.05 s, where
  // it has to cope with a dead reference when it restores the material.
  engine::Destroy(gone->spriteRenderer.get());
  engine_.Step(kFrame);
  engine_.Step(kFrame);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "WhiteFlash on 'gone': the sprite renderer is missing"));
}

// ---- Leaf ----

class Leaves : public SmallEffects {
 protected:
  // A leaf at (1, 2, 0) with an animator and a direction object, woken.
  Leaf* MakeLeaf(engine::Quaternion direction) {
    GameObject* o = engine_.CreateGameObject("leaf");
    o->transform()->set_position({1, 2, 0});
    GameObject* dir = engine_.CreateGameObject("dir", o);
    dir->transform()->set_rotation(direction);
    auto* leaf = o->AddComponent<Leaf>();
    leaf->animator = o->AddComponent<engine::Animator>();
    leaf->dir_x = dir->transform();
    return leaf;
  }
  // Steps about 0.1 s beyond the given time, so rounding in the summed steps can't leave a tween
  // just short of its end. For one second that is about 22 steps of 0.05 s.
  void Finish(float seconds) {
    for (float t = 0; t < seconds + 0.1f; t += 0.05f) engine_.Step(0.05f);
  }
};

TEST_F(Leaves, DefaultsAndWakeHashes) {
  Leaf* leaf = MakeLeaf({});
  EXPECT_EQ(leaf->x_delta_1, 0.1f);
  EXPECT_EQ(leaf->x_delta_2, 0.3f);
  EXPECT_EQ(leaf->y_delta_1, 0.1f);
  EXPECT_EQ(leaf->y_delta_2, 0.3f);
  EXPECT_EQ(leaf->jump_time, 1.0f);
  EXPECT_EQ(leaf->jump_power_1, 0.1f);
  EXPECT_EQ(leaf->jump_power_2, 0.5f);
  EXPECT_EQ(leaf->fall_offset, (Vector3{0, 0, 0}));
  // The hashes are checked without a single engine step, so they must be set when the component
  // wakes inside AddComponent.
  EXPECT_EQ(leaf->hash_fall, engine::Animator::StringToHash("fall"));
  EXPECT_EQ(leaf->hash_grow, engine::Animator::StringToHash("grow"));
  EXPECT_EQ(leaf->hash_empty, engine::Animator::StringToHash("empty"));
  EXPECT_EQ(leaf->hash_timescale, engine::Animator::StringToHash("timescale"));

  leaf->DoGrow();
  leaf->SetGrowTimeScale(2.5f);
  leaf->DoEmpty();
  using C = engine::Animator::Call;
  using K = engine::Animator::CallKind;
  // Comparing the whole list fixes the order of the calls, the value passed with each, and that no
  // other call was made.
  EXPECT_EQ(leaf->animator->calls(), (std::vector<C>{{K::SetTrigger, leaf->hash_grow, 0},
                                                      {K::SetFloat, leaf->hash_timescale, 2.5f},
                                                      {K::SetTrigger, leaf->hash_empty, 0}}));
}

// Covers the side chosen from the direction's right vector, the offset built from two random
// draws, and the landing point. A right.x of exactly 0 counts as the positive side: with all four
// parts 0.5 it is 1 - 2 * (0.25 + 0.25) = 0, without rounding.
TEST_F(Leaves, FallSideOffsetAndRelativeJump) {
  struct Case {
    const char* what;
    engine::Quaternion direction;
    float side;
  };
  const Case cases[] = {
      {"right along +x", {0, 0, 0, 1}, 1},
      {"right along -x", {0, 0, 1, 0}, -1},           // 180 degrees around z
      {"right.x exactly 0", {0.5f, 0.5f, 0.5f, 0.5f}, 1},  // right = (0, 1, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Leaf* leaf = MakeLeaf(c.direction);
    // Checks the case table itself: the quaternion must really give the sign that the case claims.
    ASSERT_EQ(leaf->dir_x->right().x < 0, c.side < 0);
    // The seed is set twice so that DoFall draws the same numbers just read here. The first draw
    // goes into y and the second into x, so swapping the draws in the code breaks the test.
    engine::Random::InitState(7);
    const float r1 = engine::Random::value(), r2 = engine::Random::value();
    engine::Random::InitState(7);
    leaf->DoFall();
    // The side flips x alone; y keeps its sign. With r2 = 0.5 and side -1, x is -(0.1 + 0.5 * 0.3)
    // = -0.25.
    const Vector3 expected{c.side * (leaf->x_delta_1 + r2 * leaf->x_delta_2), leaf->y_delta_1 + r1 * leaf->y_delta_2,
                           0};
    EXPECT_EQ(leaf->fall_offset, expected);
    EXPECT_TRUE(leaf->animator->IsTriggerSet(leaf->hash_fall));
    Finish(leaf->jump_time);
    EXPECT_EQ(leaf->transform()->position(), (Vector3{1, 2, 0} + expected));  // relative to the start
    engine::Destroy(leaf->gameObject());
    engine_.Step(0.05f);
  }
}

TEST_F(Leaves, WithoutRandomPartsEveryFallIsTheSame) {
  Leaf* leaf = MakeLeaf({0, 0, 1, 0});  // falls towards -x
  leaf->x_delta_2 = leaf->y_delta_2 = leaf->jump_power_2 = 0;
  leaf->y_delta_1 = 0;  // a level jump: its highest point is the jump power
  leaf->x_delta_1 = 0.25f;
  leaf->jump_power_1 = 0.5f;
  // Two seeds give different draws, so equal falls show that a range of 0 removes the random part
  // entirely.
  for (uint32_t seed : {1u, 99u}) {
    engine::Random::InitState(seed);
    // Read anew in each round, because the second fall begins where the first landed: x goes from
    // 1 to 0.75 and then to 0.5.
    const Vector3 start = leaf->transform()->position();
    leaf->DoFall();
    EXPECT_EQ(leaf->fall_offset, (Vector3{-0.25f, 0, 0}));
    float peak = start.y;
    // 200 steps of 0.0075 s make 1.5 s, enough for the 1 s jump. The steps are small so that one
    // of them lands close to the top, within the tolerance used for the peak.
    for (int i = 0; i < 200; ++i) {
      engine_.Step(0.0075f);
      peak = std::max(peak, leaf->transform()->position().y);
    }
    EXPECT_NEAR(peak - start.y, 0.5f, 1e-3f);
    EXPECT_EQ(leaf->transform()->position(), start + leaf->fall_offset);
  }
}

TEST_F(Leaves, MissingAnimatorOrDirectionIsAnErrorLine) {
  Leaf* leaf = MakeLeaf({});
  leaf->animator = nullptr;
  leaf->DoFall();
  leaf->DoGrow();
  leaf->DoEmpty();
  leaf->SetGrowTimeScale(1);
  // One line per call, four in all. DoFall also stops before its jump, so no tween is running.
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>(4, "Leaf on 'leaf': the animator is missing"));
  EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);

  log_.Clear();
  // Only the leaf's reference was cleared; the component is still on the object and can be
  // assigned again.
  auto* animator = leaf->gameObject()->GetComponent<engine::Animator>();
  leaf->animator = animator;
  engine::Destroy(leaf->dir_x->gameObject());
  engine_.Step(0.05f);
  leaf->DoFall();
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{"Leaf on 'leaf': dir_x is missing"});
  // The fall animation is triggered even without a direction. Just the jump, which needs the side,
  // is left out.
  EXPECT_TRUE(animator->IsTriggerSet(leaf->hash_fall));
  EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

// ---- Pot ----

TEST_F(SmallEffects, PotTintsEverySpriteLookedUpAnewEachCall) {
  GameObject* pot_object = engine_.CreateGameObject("pot");
  auto* own = pot_object->AddComponent<SpriteRenderer>();
  auto* pot = pot_object->AddComponent<Pot>();
  GameObject* hidden = engine_.CreateGameObject("hidden", pot_object);
  hidden->SetActive(false);
  auto* hidden_sprite = hidden->AddComponent<SpriteRenderer>();
  // Differs from both tints, so either call reaching this sprite would show.
  const engine::Color hidden_color{0.2f, 0.5f, 0.7f, 1};
  hidden_sprite->set_color(hidden_color);
  EXPECT_EQ(pot->dark, (engine::Color{0.4f, 0.4f, 0.4f, 1}));
  EXPECT_EQ(pot->bright, (engine::Color{1, 1, 1, 1}));

  pot->DODark();
  EXPECT_EQ(own->color(), pot->dark);
  // Added between the two calls: a list of sprites kept from DODark would miss it, and it would
  // keep its own colour.
  auto* added = engine_.CreateGameObject("added", pot_object)->AddComponent<SpriteRenderer>();
  added->set_color({0.1f, 0.2f, 0.3f, 1});
  pot->DOBright();
  EXPECT_EQ(own->color(), (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(added->color(), (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(hidden_sprite->color(), hidden_color);  // inactive: untouched
}

}  // namespace
}  // namespace AppFramework

namespace AppFramework {
namespace {

// The effects as a level's scene file binds them: a button's click darkens the pot and flashes
// it; an animation event of the leaf's clip makes it fall.
TEST(SmallEffectsInScenes, EventBindingsAndAnimationEventsReachTheEffects) {
  engine::Engine engine;
  engine::LogCapture log;
  engine::Shader::Register(StaticColorSpriteMaterial::kShaderName);
  engine::ComponentRegistry registry;
  engine::RegisterBuiltinComponents(registry);
  registry.RegisterDescribed(SceneClasses());
  // The returned top objects are used by their order in the JSON: 0 is the pot, 1 the leaf and 2
  // the button. The references are paths from the top, and one to an object can fill a component
  // field, as with the leaf's animator and dir_x.
  auto tops = engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Pot", "components": [{"type": "SpriteRenderer"}, {"type": "Pot"}, {"type": "WhiteFlash"}]},
      {"name": "Leaf", "components": [{"type": "Animator"},
                                      {"type": "Leaf", "fields": {"animator": {"ref": "/Leaf"}, "dir_x": {"ref": "/Leaf"}}}]},
      {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": [
          {"target": {"ref": "/Pot"}, "component": "Pot", "method": "DODark"},
          {"target": {"ref": "/Pot"}, "component": "WhiteFlash", "method": "DoWhiteFlash"}]}}]}]})"),
                                                  "level.json");
  // Without this step the flash has not looked up its renderer, and the click below would log an
  // error.
  engine.Step(kFrame);  // start
  auto* sprite = tops[0]->GetComponent<SpriteRenderer>();
  // One click runs both bindings of the list, so the tint and the flash are visible at the same
  // time.
  tops[2]->GetComponent<engine::EventBinding>()->OnPointerClick(nullptr);
  EXPECT_EQ(sprite->color(), (engine::Color{0.4f, 0.4f, 0.4f, 1}));
  EXPECT_EQ(sprite->material(), StaticColorSpriteMaterial::Shared());

  // Animation events call the methods of the components' descriptions.
  auto* leaf = tops[1]->GetComponent<Leaf>();
  EXPECT_TRUE(engine::SendAnimationEvent(tops[1], engine::AnimationEvent{0, "DoFall", "", 0, 0}));
  EXPECT_TRUE(leaf->animator->IsTriggerSet(leaf->hash_fall));
  // The running jump proves that dir_x was resolved from the scene file, since DoFall starts no
  // tween without it.
  EXPECT_EQ(engine::Tweens::ActiveCount(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace AppFramework
