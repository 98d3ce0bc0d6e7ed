#pragma once
// Small visual effects that scenes place on their objects and bind to events (scene-file
// event bindings, platform/engine/ui/persistent_call.h); no Lua binding.
//
//   StaticColorSpriteMaterial  the flat-colour material of the shader "Sprites/Sprite-StaticColor":
//                              one instance, built on first use and shared by every WhiteFlash.
//   WhiteFlash                 DoWhiteFlash draws the sprite with that material for 0.05 s of
//                              game time, then puts the renderer's own material back.
//   Leaf                       drives the leaf's animator (grow, fall, empty) and throws the
//                              leaf in a short randomised jump when it falls.
//   Pot                        DOBright / DODark tint every sprite of the pot.
//
// Missing pieces are error lines, never dereferences: a WhiteFlash without a sprite renderer
// (a flash stops at its first step and stays marked as running until the component is next
// enabled; a disable logs the line too, also one before start), a Leaf without its animator
// (nothing is done) or without dir_x (a fall fires its trigger and throws nothing). The shared
// material is never built from a missing shader: while the shader cannot be found, Shared()
// logs an error line and gives nullptr, and a flash fails (and may be tried again); the first
// call that finds the shader builds the material, which then lives for the rest of the run.
#include <cstdint>
#include <string>

#include "platform/engine/animation/animator.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/shader.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/rendering/renderer.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class StaticColorSpriteMaterial final : public engine::Material {
 public:
  static constexpr const char* kShaderName = "Sprites/Sprite-StaticColor";
  std::string TypeName() const override { return "StaticColorSpriteMaterial"; }

  // The shader found by kShaderName when the shared material was built (nullptr before).
  static engine::Shader* flashShader();
  // The one shared instance (see the header comment).
  static StaticColorSpriteMaterial* Shared();

  explicit StaticColorSpriteMaterial(engine::Shader* shader) : Material(shader) {}
};

class WhiteFlash : public engine::Component {
 public:
  std::string TypeName() const override { return "WhiteFlash"; }

  static constexpr float kFlashSeconds = 0.05f;

  engine::Handle<engine::Material> normalMaterial;
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  bool flashing = false;

  void DoWhiteFlash();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static engine::Task FlashOnce(WhiteFlash* self);
  void MissingRenderer() const;
};

class Leaf : public engine::Component {
 public:
  std::string TypeName() const override { return "Leaf"; }

  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::Transform> dir_x;
  float x_delta_1 = 0.1f;
  float x_delta_2 = 0.3f;
  float y_delta_1 = 0.1f;
  float y_delta_2 = 0.3f;
  float jump_time = 1;
  float jump_power_1 = 0.1f;
  float jump_power_2 = 0.5f;
  engine::Vector3 fall_offset{0, 0, 0};
  int32_t hash_fall = 0;
  int32_t hash_grow = 0;
  int32_t hash_empty = 0;
  int32_t hash_timescale = 0;

  void SetGrowTimeScale(float timescale);
  void DoFall();
  void DoGrow();
  void DoEmpty();

 protected:
  void Awake() override;

 private:
  // The animator, or nullptr with an error line.
  engine::Animator* Animator() const;
};

class Pot : public engine::Component {
 public:
  std::string TypeName() const override { return "Pot"; }

  engine::Color dark{0.4f, 0.4f, 0.4f, 1};
  engine::Color bright{1, 1, 1, 1};

  void DOBright();
  void DODark();

 private:
  void Tint(engine::Color color) const;
};

// Describes the three effects in the class table: Leaf's first nine fields and Pot's colours
// are saved with the scene; the methods are callable by name (event bindings, animation
// events; SetGrowTimeScale takes the number).
void DescribeSmallEffects(engine::ClassTable& table);

}  // namespace AppFramework
