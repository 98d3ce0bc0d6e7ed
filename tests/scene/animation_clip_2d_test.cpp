// 2D sprite clips: step timing with first, frame and loop delays, restarts, stopping with a
// negative number (the wake sprite comes back), broken clip lists that play nothing, and
// clips without frames that end at once.
#include "scene/animation_clip_2d.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {
namespace {

using engine::Sprite;

class SpriteClips : public ::testing::Test {
 protected:
  SpriteClips() {
    for (int i = 0; i < 5; ++i)
      sprites_.push_back(std::make_unique<Sprite>("s" + std::to_string(i), nullptr, engine::SpriteRect{}, engine::Vector2{}, 100));
    rest_ = std::make_unique<Sprite>("rest", nullptr, engine::SpriteRect{}, engine::Vector2{}, 100);
    clip_ = std::make_unique<AnimationClip2D>();
    clip_->frames.emplace();
    for (int i = 0; i < 4; ++i) clip_->frames->push_back(sprites_[i].get());
    clip_->frameDelayTime = 0.25f;  // exact in binary, so the table below is exact
  }
  // An inactive object, so that fields are set before the player wakes.
  AnimationClip2DPlay* MakePlayer(int stored = 0) {
    engine::GameObject* o = engine_.CreateGameObject("fish");
    o->SetActive(false);
    renderer_ = o->AddComponent<engine::SpriteRenderer>();
    renderer_->set_sprite(rest_.get());
    auto* p = o->AddComponent<AnimationClip2DPlay>();
    p->spriteRenderer = renderer_;
    p->animations = std::vector<engine::Handle<AnimationClip2D>>{clip_.get()};
    p->nowPlayAnimation = stored;
    o->SetActive(true);
    return p;
  }
  std::string Shown() const { return renderer_->sprite() ? renderer_->sprite()->name() : "none"; }
  std::vector<std::string> Run(int frames, float dt = 0.25f) {
    std::vector<std::string> shown;
    for (int i = 0; i < frames; ++i) {
      engine_.Step(dt);
      shown.push_back(Shown());
    }
    return shown;
  }

  engine::Engine engine_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
  std::unique_ptr<Sprite> rest_;
  std::unique_ptr<AnimationClip2D> clip_;
  engine::SpriteRenderer* renderer_ = nullptr;
};

TEST_F(SpriteClips, LoopingClipTimingWithLoopDelay) {
  MakePlayer();
  using V = std::vector<std::string>;
  // frame 1 first; wrap to 0, then the loop delay of 1 s (4 frames) and one frame delay.
  EXPECT_EQ(Run(9), (V{"s1", "s2", "s3", "s0", "s0", "s0", "s0", "s0", "s1"}));
}

TEST_F(SpriteClips, FirstDelayRestartAndNegativeSelection) {
  clip_->firstDelayTime = 0.5f;
  AnimationClip2DPlay* p = MakePlayer();
  using V = std::vector<std::string>;
  EXPECT_EQ(Run(4), (V{"rest", "rest", "s1", "s2"}));
  p->set_PlayAnimation(0);  // the same number restarts, first delay included
  EXPECT_EQ(Run(3), (V{"s2", "s2", "s1"}));
  p->set_PlayAnimation(-1);
  EXPECT_FALSE(p->play);
  EXPECT_EQ(Shown(), "rest");
  EXPECT_EQ(Run(2), (V{"rest", "rest"}));
  EXPECT_EQ(p->PlayAnimation(), -1);
}

TEST_F(SpriteClips, NonLoopingEndKeepsTheLastFrameAndTimeScaleZeroFreezes) {
  clip_->loop = false;
  AnimationClip2DPlay* p = MakePlayer();
  engine_.set_timeScale(0);
  EXPECT_EQ(Run(3), (std::vector<std::string>{"rest", "rest", "rest"}));
  engine_.set_timeScale(1);
  Run(4);
  EXPECT_FALSE(p->play);
  EXPECT_EQ(Shown(), "s3");
  EXPECT_EQ(p->PlayAnimation(), 0);
}

TEST_F(SpriteClips, NegativeStoredNumberAtWakeLeavesNoSprite) {
  AnimationClip2DPlay* p = MakePlayer(-1);
  EXPECT_EQ(Shown(), "none");
  renderer_->set_sprite(sprites_[4].get());
  p->set_PlayAnimation(-2);
  EXPECT_EQ(Shown(), "none");
}

TEST_F(SpriteClips, BrokenClipListsPlayNothing) {
  auto empty = std::make_unique<AnimationClip2D>();
  empty->frames.emplace();
  auto no_frames = std::make_unique<AnimationClip2D>();
  AnimationClip2DPlay* p = MakePlayer();
  struct Case {
    const char* what;
    std::optional<std::vector<engine::Handle<AnimationClip2D>>> list;
    int number;
  } cases[] = {
      {"no list", std::nullopt, 0},
      {"empty slot", std::vector<engine::Handle<AnimationClip2D>>{nullptr}, 0},
      {"no frames", std::vector<engine::Handle<AnimationClip2D>>{no_frames.get()}, 0},
      {"empty frames, looping", std::vector<engine::Handle<AnimationClip2D>>{empty.get()}, 0},
      {"beyond the list", std::vector<engine::Handle<AnimationClip2D>>{clip_.get()}, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    renderer_->set_sprite(rest_.get());
    p->animations = c.list;
    p->set_PlayAnimation(c.number);
    EXPECT_TRUE(p->play);
    EXPECT_EQ(Run(3), (std::vector<std::string>{"rest", "rest", "rest"}));
  }
  clip_.reset();  // a destroyed clip reads as an empty slot
  p->animations = std::vector<engine::Handle<AnimationClip2D>>{nullptr};
  EXPECT_EQ(Run(1), (std::vector<std::string>{"rest"}));
}

TEST_F(SpriteClips, AClipWithoutFramesThatDoesNotLoopEndsAtItsFirstStep) {
  // After its first delay and one frame delay, with the renderer unchanged.
  AnimationClip2DPlay* p = MakePlayer();
  for (bool has_list : {false, true}) {
    SCOPED_TRACE(has_list ? "empty frame list" : "no frame list");
    auto once = std::make_unique<AnimationClip2D>();
    once->loop = false;
    once->frameDelayTime = 0.25f;
    once->firstDelayTime = 0.25f;
    if (has_list) once->frames.emplace();
    renderer_->set_sprite(rest_.get());
    p->animations = std::vector<engine::Handle<AnimationClip2D>>{once.get()};
    p->set_PlayAnimation(0);
    Run(1);  // the first delay
    EXPECT_TRUE(p->play);
    Run(1);  // the first step
    EXPECT_FALSE(p->play);
    EXPECT_EQ(Shown(), "rest");
    EXPECT_EQ(p->PlayAnimation(), 0);
  }
}

}  // namespace
}  // namespace AppFramework
