#pragma once
// What scripts see of the engine's tweens (module "engine", tween.h):
//   Tween            the handle a tween helper returns; every setter returns the handle, so
//                    calls chain: t:SetEase(engine.Ease.Linear):SetDelay(0.5):OnComplete(fn)
//     t:SetTarget(obj)        ties the tween to an engine object (nil unties it)
//     t:SetSnapping(b)        rounds a float tween's value to whole numbers
//     t:SetEase(ease)         an engine.Ease value
//     t:SetDelay(seconds)     game seconds before it starts
//     t:OnComplete(fn)        fn() once, when the tween completes (nil: none)
//     t:Kill([complete])      ends it; with complete true it first jumps to its end
//     t:IsActive(), t:IsComplete(), t:IsPlaying(), t:Duration(), t:Delay()
//     Tween.KillTarget(obj [, complete])   kills every tween of obj; returns how many
//     Tween.ActiveCount()                  live tweens
//   PathType         Linear, CatmullRom
//   PathMode         Ignore, Full3D, TopDown2D, Sidescroller2D
//   Ease             Unset, Linear, InSine ... InOutBounce (the numbers of tween.h)
// The queries, ActiveCount and the three enumerations are described with the engine's
// classes (platform/engine/animation/tween.cpp) and bound by BindEngineBasics; BindTweens adds
// the chaining setters, Kill and KillTarget. Errors inside OnComplete are written to the
// engine log; the tween ends.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindTweens(luart::LuaState& state);

}  // namespace AppFramework
