/*
 * Connects the two collect effects to Lua and to the class table. A script call lands in one of
 * the two adapters, which turns an optional callback into a plain one and passes the other
 * arguments on in the same order. Binding and describing are separate steps that use the same
 * class and module names.
 */
#include "scene/collect_effects_lua.h"

#include <optional>
#include <utility>

#include "platform/engine/objects/class_description.h"
#include "platform/lua/action.h"
#include "platform/lua/luart.h"
#include "scene/random_range_collect.h"
#include "scene/random_speed_collect.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Vector3;

// Takes the effect as its first parameter, so that a free function can be bound as a method. A nil
// callback arrives as an empty optional and goes on as a default-made Action, so the effect gets
// an Action in either case.
void SpeedCollect(RandomSpeedCollect* fx, GameObject* flytemplate, GameObject* bombtemplate, int count, Vector3 from,
                  Vector3 to, float speedx, float speedy, float speedz, float usetime, float deltaTime,
                  std::optional<luart::Action> callback) {
  fx->BoombToCollectCurrency(flytemplate, bombtemplate, count, from, to, speedx, speedy, speedz, usetime, deltaTime,
                             callback ? std::move(*callback) : luart::Action());
}

void RangeCollect(RandomRangeCollect* fx, GameObject* flytemplate, GameObject* bombtemplate, int count, Vector3 from,
                  Vector3 to, float range, float speedToBoom, float timeToStop, float speedToCollect, float deltaTime,
                  std::optional<luart::Action> callback) {
  fx->BoombToCollectCurrency(flytemplate, bombtemplate, count, from, to, range, speedToBoom, timeToStop,
                             speedToCollect, deltaTime, callback ? std::move(*callback) : luart::Action());
}

}  // namespace

// The factories are bound as static methods, called on the class, while BoombToCollectCurrency
// goes through the adapters above and needs an instance.
void BindCollectEffects(luart::LuaState& state) {
  luart::Module m(state, "AppFramework");
  m.Class<RandomSpeedCollect, engine::Component>("RandomSpeedCollect")
      .StaticMethod<&RandomSpeedCollect::getRandomSpeedCollect>("getRandomSpeedCollect")
      .Method<&SpeedCollect>("BoombToCollectCurrency");
  m.Class<RandomRangeCollect, engine::Component>("RandomRangeCollect")
      .StaticMethod<&RandomRangeCollect::getRandomRangeCollect>("getRandomRangeCollect")
      .Method<&RangeCollect>("BoombToCollectCurrency");
}

// Names the same base class and module as BindCollectEffects; a rename has to be made in both.
void DescribeCollectEffects(engine::ClassTable& table) {
  table.Describe<RandomSpeedCollect, engine::Component>("RandomSpeedCollect").ScriptModule("AppFramework");
  table.Describe<RandomRangeCollect, engine::Component>("RandomRangeCollect").ScriptModule("AppFramework");
}

}  // namespace AppFramework
