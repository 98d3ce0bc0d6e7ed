#include "scene/animation_clip_2d.h"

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

}  // namespace AppFramework
