#include "base/engine_tween_lua.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/animation/tween.h"
#include "platform/lua/action.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using engine::Ease;
using engine::Tween;
using TweenRef = std::shared_ptr<Tween>;

TweenRef Self(Tween* t) { return t->shared_from_this(); }
TweenRef SetTarget(Tween* t, engine::Object* target) { return Self(&t->SetTarget(target)); }
TweenRef SetSnapping(Tween* t, bool snapping) { return Self(&t->SetSnapping(snapping)); }
TweenRef SetEase(Tween* t, Ease ease) { return Self(&t->SetEase(ease)); }
TweenRef SetDelay(Tween* t, float seconds) { return Self(&t->SetDelay(seconds)); }
TweenRef OnComplete(Tween* t, luart::Action callback) { return Self(&t->OnComplete(std::move(callback))); }
void Kill(Tween* t, std::optional<bool> complete) { t->Kill(complete.value_or(false)); }
bool IsActive(Tween* t) { return t->IsActive(); }
bool IsComplete(Tween* t) { return t->IsComplete(); }
bool IsPlaying(Tween* t) { return t->IsPlaying(); }
float Duration(Tween* t) { return t->Duration(); }
float Delay(Tween* t) { return t->Delay(); }
int KillTarget(engine::Object* target, std::optional<bool> complete) {
  return engine::Tweens::Kill(target, complete.value_or(false));
}
double ActiveCount() { return static_cast<double>(engine::Tweens::ActiveCount()); }

}  // namespace

void BindTweens(luart::LuaState& state) {
  luart::Module m(state, luart::kEngineModule);
  m.Class<Tween>("Tween")
      .Method<&SetTarget>("SetTarget")
      .Method<&SetSnapping>("SetSnapping")
      .Method<&SetEase>("SetEase")
      .Method<&SetDelay>("SetDelay")
      .Method<&OnComplete>("OnComplete")
      .Method<&Kill>("Kill")
      .Method<&IsActive>("IsActive")
      .Method<&IsComplete>("IsComplete")
      .Method<&IsPlaying>("IsPlaying")
      .Method<&Duration>("Duration")
      .Method<&Delay>("Delay")
      .StaticMethod<&KillTarget>("KillTarget")
      .StaticMethod<&ActiveCount>("ActiveCount");

  using engine::PathMode;
  using engine::PathType;
  m.Enum<PathType>("PathType").Value("Linear", PathType::Linear).Value("CatmullRom", PathType::CatmullRom);
  m.Enum<PathMode>("PathMode")
      .Value("Ignore", PathMode::Ignore)
      .Value("Full3D", PathMode::Full3D)
      .Value("TopDown2D", PathMode::TopDown2D)
      .Value("Sidescroller2D", PathMode::Sidescroller2D);
  m.Enum<Ease>("Ease")
      .Value("Unset", Ease::Unset)
      .Value("Linear", Ease::Linear)
      .Value("InSine", Ease::InSine)
      .Value("OutSine", Ease::OutSine)
      .Value("InOutSine", Ease::InOutSine)
      .Value("InQuad", Ease::InQuad)
      .Value("OutQuad", Ease::OutQuad)
      .Value("InOutQuad", Ease::InOutQuad)
      .Value("InCubic", Ease::InCubic)
      .Value("OutCubic", Ease::OutCubic)
      .Value("InOutCubic", Ease::InOutCubic)
      .Value("InQuart", Ease::InQuart)
      .Value("OutQuart", Ease::OutQuart)
      .Value("InOutQuart", Ease::InOutQuart)
      .Value("InQuint", Ease::InQuint)
      .Value("OutQuint", Ease::OutQuint)
      .Value("InOutQuint", Ease::InOutQuint)
      .Value("InExpo", Ease::InExpo)
      .Value("OutExpo", Ease::OutExpo)
      .Value("InOutExpo", Ease::InOutExpo)
      .Value("InCirc", Ease::InCirc)
      .Value("OutCirc", Ease::OutCirc)
      .Value("InOutCirc", Ease::InOutCirc)
      .Value("InBack", Ease::InBack)
      .Value("OutBack", Ease::OutBack)
      .Value("InOutBack", Ease::InOutBack)
      .Value("InBounce", Ease::InBounce)
      .Value("OutBounce", Ease::OutBounce)
      .Value("InOutBounce", Ease::InOutBounce);
}

}  // namespace AppFramework
