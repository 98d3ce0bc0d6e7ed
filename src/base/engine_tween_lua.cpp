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
int KillTarget(engine::Object* target, std::optional<bool> complete) {
  return engine::Tweens::Kill(target, complete.value_or(false));
}

}  // namespace

void BindTweens(luart::LuaState& state) {
  // The chaining setters and the forms with an optional argument; the enumerations, the
  // queries and ActiveCount come with the described classes (base/engine_lua.cpp).
  luart::Module m(state, luart::kEngineModule);
  m.Class<Tween>("Tween")
      .Method<&SetTarget>("SetTarget")
      .Method<&SetSnapping>("SetSnapping")
      .Method<&SetEase>("SetEase")
      .Method<&SetDelay>("SetDelay")
      .Method<&OnComplete>("OnComplete")
      .Method<&Kill>("Kill")
      .StaticMethod<&KillTarget>("KillTarget");
}

}  // namespace AppFramework
