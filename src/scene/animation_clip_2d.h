#pragma once
// Frame-by-frame sprite clips: AnimationClip2D describes one clip (shared, never written
// while playing); AnimationClip2DPlay plays the clip numbered PlayAnimation out of its list
// on a sprite renderer, stepping at most once a frame on the scaled frame time. A negative
// number stops the player and puts back the sprite the renderer showed when it woke.
//
// A clip without frames (none or an empty list) that does not loop ends at its first step,
// after its first delay and one frame delay: play goes false and the renderer keeps its
// sprite. A missing clip list, an empty slot, or a looping clip without frames is treated
// like a number that names no clip: nothing steps and the renderer keeps its sprite.
//
// Scene files give the player spriteRenderer (a reference to an object with a sprite
// renderer), play, nowPlayAnimation (the stored clip number) and "animations": null, or an
// array whose entries are null or a clip {"frames": ["a.png", "b.png", ...],
// "firstDelayTime": s, "frameDelayTime": s, "loop": b, "loopDelayTime": s} (each key
// optional, the clip's defaults otherwise; each frame a picture file as "spriteFile" takes
// it, or null). The player owns the clips and pictures a scene file gave it. Event bindings
// select a clip by setting PlayAnimation (platform/engine/ui/persistent_call.h).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/rendering/renderer.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class AnimationClip2D : public engine::ScriptableObject {
 public:
  AnimationClip2D() : ScriptableObject() {}
  std::string TypeName() const override { return "AnimationClip2D"; }

  float firstDelayTime = 0;
  std::optional<std::vector<engine::Handle<engine::Sprite>>> frames;
  float frameDelayTime = 0.1f;
  bool loop = true;
  float loopDelayTime = 1;
};

class AnimationClip2DPlay : public engine::Component {
 public:
  AnimationClip2DPlay() = default;
  std::string TypeName() const override { return "AnimationClip2DPlay"; }

  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  std::optional<std::vector<engine::Handle<AnimationClip2D>>> animations;
  bool play = true;

  int PlayAnimation() const { return nowPlayAnimation; }
  void set_PlayAnimation(int value);

  // Stored with the scene; read at wake.
  int nowPlayAnimation = 0;

  // Takes over a clip (and the pictures of its frames) that a scene file describes; returns
  // it, for `animations` to refer to.
  AnimationClip2D* AdoptClip(std::unique_ptr<AnimationClip2D> clip, std::vector<engine::OwnedSprite> pictures);

 protected:
  void Awake() override;
  void Update() override;

 private:
  // The clip in slot `number` when it can be played (present, and with frames unless it
  // does not loop); nullptr otherwise.
  AnimationClip2D* Playable(int number) const;
  static int FrameCount(const AnimationClip2D& clip);

  engine::Handle<engine::Sprite> restSprite;
  int nowFrame = 0;
  float frameTime = 0;
  float waitTime = 0;

  struct OwnedClip {
    std::unique_ptr<AnimationClip2D> clip;
    std::vector<engine::OwnedSprite> pictures;
  };
  std::vector<OwnedClip> ownedClips_;
};

// Describes AnimationClip2DPlay in the class table (see the header comment).
void DescribeAnimationClips(engine::ClassTable& table);

}  // namespace AppFramework
