#pragma once
// What scripts see of the collect effects (module "AppFramework", both derived from
// engine.Component):
//   RandomSpeedCollect.getRandomSpeedCollect(gameObject)      the object's effect (added when
//                                                              it has none)
//   fx:BoombToCollectCurrency(flytemplate, bombtemplate, count, from, to, speedx, speedy,
//                             speedz, usetime, deltaTime, callback)
//   RandomRangeCollect.getRandomRangeCollect(gameObject)
//   fx:BoombToCollectCurrency(flytemplate, bombtemplate, count, from, to, range, speedToBoom,
//                             timeToStop, speedToCollect, deltaTime, callback)
// `count` is cut to a whole number (saturating at the 32-bit range, NaN reads 0); a count
// above 10,000 (collect::kMaxCopies) is a Lua error and makes nothing; `callback`
// is a function or a callable object, or nil for none; it runs once, and does nothing once
// the Lua state has closed. An error inside it is written to the engine log.
namespace luart {
class LuaState;
}
namespace engine {
class ClassTable;
}

namespace AppFramework {

void BindCollectEffects(luart::LuaState& state);
// Describes RandomSpeedCollect and RandomRangeCollect in the class table (no saved fields).
void DescribeCollectEffects(engine::ClassTable& table);

}  // namespace AppFramework
