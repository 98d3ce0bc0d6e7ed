#include "scene/animation_clip_2d.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/time.h"

namespace AppFramework {

AnimationClip2D* AnimationClip2DPlay::Playable(int number) const {
  if (number < 0 || !animations || number >= static_cast<int>(animations->size())) return nullptr;
  AnimationClip2D* clip = (*animations)[static_cast<size_t>(number)].get();
  // A looping clip without frames has nothing to wrap to: it plays like no clip.
  if (!clip || (clip->loop && FrameCount(*clip) == 0)) return nullptr;
  return clip;
}

int AnimationClip2DPlay::FrameCount(const AnimationClip2D& clip) {
  return clip.frames ? static_cast<int>(clip.frames->size()) : 0;
}

void AnimationClip2DPlay::set_PlayAnimation(int value) {
  nowFrame = 0;
  frameTime = 0;
  waitTime = 0;
  nowPlayAnimation = value;
  if (value >= 0) {
    if (AnimationClip2D* clip = Playable(value)) waitTime = clip->firstDelayTime;
    play = true;
  } else {
    play = false;
    if (engine::SpriteRenderer* r = spriteRenderer.get()) r->set_sprite(restSprite);
  }
}

void AnimationClip2DPlay::Awake() {
  set_PlayAnimation(nowPlayAnimation);
  if (engine::SpriteRenderer* r = spriteRenderer.get()) restSprite = engine::Handle<engine::Sprite>(r->sprite());
}

void AnimationClip2DPlay::Update() {
  if (!play) return;
  const float dt = engine::Time::deltaTime();
  if (waitTime > 0) {
    waitTime = waitTime - dt;
    return;
  }
  engine::SpriteRenderer* renderer = spriteRenderer.get();
  if (nowPlayAnimation < 0 || !renderer) return;
  AnimationClip2D* clip = Playable(nowPlayAnimation);
  if (!clip) return;
  frameTime = frameTime + dt;
  if (frameTime < clip->frameDelayTime) return;
  frameTime = frameTime - clip->frameDelayTime;
  nowFrame = nowFrame + 1;
  if (nowFrame >= FrameCount(*clip)) {
    if (!clip->loop) {
      play = false;
      return;
    }
    nowFrame = 0;
    waitTime = clip->loopDelayTime;
  }
  renderer->set_sprite((*clip->frames)[static_cast<size_t>(nowFrame)]);
}

AnimationClip2D* AnimationClip2DPlay::AdoptClip(std::unique_ptr<AnimationClip2D> clip,
                                                std::vector<engine::OwnedSprite> pictures) {
  AnimationClip2D* adopted = clip.get();
  ownedClips_.push_back(OwnedClip{std::move(clip), std::move(pictures)});
  return adopted;
}

namespace {

using engine::FieldError;

void ReadClips(AnimationClip2DPlay& player, const nlohmann::json& v, engine::SceneContext& context) {
  if (v.is_null()) {
    player.animations.reset();
    return;
  }
  if (!v.is_array()) throw FieldError("expected an array of clips or null");
  std::vector<engine::Handle<AnimationClip2D>> clips;
  for (const auto& e : v) {
    if (e.is_null()) {
      clips.emplace_back();
      continue;
    }
    if (!e.is_object()) throw FieldError("expected a clip {\"frames\": [picture, ...], ...} or null");
    auto clip = std::make_unique<AnimationClip2D>();
    std::vector<engine::OwnedSprite> pictures;
    for (const auto& [key, value] : e.items()) {
      if (key == "firstDelayTime") {
        engine::scene_detail::Read(clip->firstDelayTime, value, context);
      } else if (key == "frameDelayTime") {
        engine::scene_detail::Read(clip->frameDelayTime, value, context);
      } else if (key == "loop") {
        engine::scene_detail::Read(clip->loop, value, context);
      } else if (key == "loopDelayTime") {
        engine::scene_detail::Read(clip->loopDelayTime, value, context);
      } else if (key == "frames") {
        if (!value.is_array()) throw FieldError("expected the frames as an array of picture files");
        clip->frames.emplace();
        for (const auto& frame : value) {
          if (frame.is_null()) {
            clip->frames->emplace_back();
            continue;
          }
          pictures.push_back(engine::ScenePicture(frame, context));
          clip->frames->emplace_back(pictures.back().sprite.get());
        }
      } else {
        throw FieldError("unknown clip field '" + key + "'");
      }
    }
    clips.emplace_back(player.AdoptClip(std::move(clip), std::move(pictures)));
  }
  player.animations = std::move(clips);
}

}  // namespace

void DescribeAnimationClips(engine::ClassTable& table) {
  using engine::kNoScript;
  using engine::kSaved;
  using P = AnimationClip2DPlay;
  table.Describe<P, engine::Component>("AnimationClip2DPlay")
      .ScriptModule("AppFramework")
      .Property<&P::spriteRenderer, &P::spriteRenderer>("spriteRenderer", kSaved | kNoScript)
      .SceneField("animations", &ReadClips)
      .Property<&P::play, &P::play>("play", kSaved | kNoScript)
      .Property<&P::nowPlayAnimation, &P::nowPlayAnimation>("nowPlayAnimation", kSaved | kNoScript)
      .Property<&P::PlayAnimation, &P::set_PlayAnimation>("PlayAnimation", kNoScript);
}

}  // namespace AppFramework
