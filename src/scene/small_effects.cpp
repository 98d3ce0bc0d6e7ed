/*
 * Runs the sprite flash, the leaf's animation and throw, and the pot's tint, then describes all
 * three to the class table. WhiteFlash::Start caches the renderer and its material, and both the
 * flash coroutine and OnDisable put that cached material back, so a flash needs Start to have run.
 * Leaf's animator calls depend in the same way on the hashes made in Awake. Failures are logged
 * and end the step; nothing here throws on purpose.
 */
#include "scene/small_effects.h"

#include <memory>

#include "platform/engine/animation/tween.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/random.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {
namespace {

// Gives an empty name for a component without a game object, so an error line can still be
// written.
std::string ObjectName(const engine::Component& c) { return c.gameObject() ? c.gameObject()->name() : std::string(); }

engine::Handle<engine::Shader>& FlashShaderSlot() {
  static engine::Handle<engine::Shader> shader;
  return shader;
}

}  // namespace

// ---- StaticColorSpriteMaterial ----

engine::Shader* StaticColorSpriteMaterial::flashShader() { return FlashShaderSlot().get(); }

StaticColorSpriteMaterial* StaticColorSpriteMaterial::Shared() {
  // Built once and kept for the run: every WhiteFlash shows this very instance.
  static std::unique_ptr<StaticColorSpriteMaterial> shared;
  // Only success is remembered: while no material exists, each call searches for the shader again.
  if (shared) return shared.get();
  engine::Shader* shader = engine::Shader::Find(kShaderName);
  if (!shader) {
    engine::Log::Error(std::string("StaticColorSpriteMaterial: the shader '") + kShaderName +
                       "' is missing; no flash material");
    return nullptr;
  }
  FlashShaderSlot() = shader;
  shared = std::make_unique<StaticColorSpriteMaterial>(shader);
  return shared.get();
}

// ---- WhiteFlash ----

void WhiteFlash::Start() {
  // The material read here is the one restored later. If other code gives the renderer a new
  // material after Start, the next flash or disable replaces it with this one.
  engine::SpriteRenderer* renderer = GetComponentInChildren<engine::SpriteRenderer>();
  spriteRenderer = renderer;
  normalMaterial = renderer ? engine::Handle<engine::Material>(renderer->material()) : nullptr;
}

// Clears a mark left by a flash that did not reach its end; otherwise DoWhiteFlash would keep
// returning early.
void WhiteFlash::OnEnable() { flashing = false; }

void WhiteFlash::OnDisable() {
  engine::SpriteRenderer* renderer = spriteRenderer.get();
  if (!renderer) return MissingRenderer();
  renderer->set_material(normalMaterial);
}

void WhiteFlash::DoWhiteFlash() {
  // A call during a running flash is dropped, neither queued nor used to extend it: calls at 0 s
  // and 0.03 s give one flash that ends about 0.05 s after the first.
  if (flashing) return;
  StartCoroutine(FlashOnce(this));
}

void WhiteFlash::MissingRenderer() const {
  engine::Log::Error("WhiteFlash on '" + ObjectName(*this) + "': the sprite renderer is missing");
}

engine::Task WhiteFlash::FlashOnce(WhiteFlash* self) {
  self->flashing = true;
  engine::SpriteRenderer* renderer = self->spriteRenderer.get();
  if (!renderer) {
    self->MissingRenderer();
    co_return;
  }
  StaticColorSpriteMaterial* flash = StaticColorSpriteMaterial::Shared();
  if (!flash) {
    // Nothing was changed: a later flash may find the shader.
    self->flashing = false;
    co_return;
  }
  renderer->set_material(flash);
  co_await engine::WaitForSeconds{kFlashSeconds};
  // The renderer may have been destroyed during the wait, so the handle is read again instead of
  // using the earlier raw pointer.
  renderer = self->spriteRenderer.get();
  if (!renderer) {
    self->MissingRenderer();
    co_return;
  }
  renderer->set_material(self->normalMaterial);
  self->flashing = false;
}

// ---- Leaf ----

void Leaf::Awake() {
  // The names must match the parameters in the leaf's animator. Until Awake has run, all four
  // hashes are 0.
  hash_timescale = engine::Animator::StringToHash("timescale");
  hash_fall = engine::Animator::StringToHash("fall");
  hash_grow = engine::Animator::StringToHash("grow");
  hash_empty = engine::Animator::StringToHash("empty");
}

engine::Animator* Leaf::Animator() const {
  engine::Animator* a = animator.get();
  if (!a) engine::Log::Error("Leaf on '" + ObjectName(*this) + "': the animator is missing");
  return a;
}

void Leaf::SetGrowTimeScale(float timescale) {
  if (engine::Animator* a = Animator()) a->SetFloat(hash_timescale, timescale);
}

void Leaf::DoGrow() {
  if (engine::Animator* a = Animator()) a->SetTrigger(hash_grow);
}

void Leaf::DoEmpty() {
  if (engine::Animator* a = Animator()) a->SetTrigger(hash_empty);
}

void Leaf::DoFall() {
  engine::Animator* a = Animator();
  if (!a) return;
  a->SetTrigger(hash_fall);
  engine::Transform* dir = dir_x.get();
  if (!dir) {
    engine::Log::Error("Leaf on '" + ObjectName(*this) + "': dir_x is missing");
    return;
  }
  // Only the sign of dir_x's right vector counts, not its length. Exactly 0 gives +1.
  const float side = dir->right().x < 0 ? -1.0f : 1.0f;
  const float r1 = engine::Random::value();
  const float r2 = engine::Random::value();
  const float r3 = engine::Random::value();
  // With the default fields, side -1 and all three random values at 0.5, the offset is (-(0.1 +
  // 0.15), 0.1 + 0.15, 0) = (-0.25, 0.25, 0) and the power below is 0.1 + 0.25 = 0.35.
  fall_offset = {side * (x_delta_1 + r2 * x_delta_2), y_delta_1 + r1 * y_delta_2, 0};
  const float power = jump_power_1 + r3 * jump_power_2;
  // SetRelative makes fall_offset a distance from where the leaf is; without it the leaf would
  // jump to those coordinates themselves.
  engine::Tweens::DoJump(transform(), fall_offset, power, 1, jump_time, false)->SetRelative(true);
}

// ---- Pot ----

void Pot::Tint(engine::Color color) const {
  // Replaces each sprite's whole colour, alpha included, so individual tints are lost and DOBright
  // does not bring them back. The sprites are looked up at each call, so children added later are
  // tinted too.
  for (engine::SpriteRenderer* r : gameObject()->GetComponentsInChildren<engine::SpriteRenderer>()) r->set_color(color);
}

void Pot::DOBright() { Tint(bright); }
void Pot::DODark() { Tint(dark); }

void DescribeSmallEffects(engine::ClassTable& table) {
  using engine::kNoScript;
  using engine::kSaved;
  constexpr engine::PropertyFlags kSceneOnly = kSaved | kNoScript;
  table.Describe<WhiteFlash, engine::Component>("WhiteFlash")
      .ScriptModule("AppFramework")
      .Method<&WhiteFlash::DoWhiteFlash>("DoWhiteFlash");
  // The quoted names are what scene files and bindings refer to, so they must stay in step with
  // saved data. fall_offset and the hashes are left out because they are computed at run time.
  table.Describe<Leaf, engine::Component>("Leaf")
      .ScriptModule("AppFramework")
      .Property<&Leaf::animator, &Leaf::animator>("animator", kSceneOnly)
      .Property<&Leaf::dir_x, &Leaf::dir_x>("dir_x", kSceneOnly)
      .Property<&Leaf::x_delta_1, &Leaf::x_delta_1>("x_delta_1", kSceneOnly)
      .Property<&Leaf::x_delta_2, &Leaf::x_delta_2>("x_delta_2", kSceneOnly)
      .Property<&Leaf::y_delta_1, &Leaf::y_delta_1>("y_delta_1", kSceneOnly)
      .Property<&Leaf::y_delta_2, &Leaf::y_delta_2>("y_delta_2", kSceneOnly)
      .Property<&Leaf::jump_time, &Leaf::jump_time>("jump_time", kSceneOnly)
      .Property<&Leaf::jump_power_1, &Leaf::jump_power_1>("jump_power_1", kSceneOnly)
      .Property<&Leaf::jump_power_2, &Leaf::jump_power_2>("jump_power_2", kSceneOnly)
      .Method<&Leaf::SetGrowTimeScale>("SetGrowTimeScale")
      .Method<&Leaf::DoFall>("DoFall")
      .Method<&Leaf::DoGrow>("DoGrow")
      .Method<&Leaf::DoEmpty>("DoEmpty");
  table.Describe<Pot, engine::Component>("Pot")
      .ScriptModule("AppFramework")
      .Property<&Pot::dark, &Pot::dark>("dark", kSceneOnly)
      .Property<&Pot::bright, &Pot::bright>("bright", kSceneOnly)
      .Method<&Pot::DOBright>("DOBright")
      .Method<&Pot::DODark>("DODark");
}

}  // namespace AppFramework
