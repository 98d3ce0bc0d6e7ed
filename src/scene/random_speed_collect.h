#pragma once
// RandomSpeedCollect: the random-speed collect effect. `count` copies of an item object are
// spawned at `from` (staggered by `deltaTime` seconds of real time each), each shoots off with
// a random velocity (the speed factors times a random point inside the unit sphere) and
// curves under constant acceleration onto `to`, arriving exactly `usetime` seconds of game
// time after it was spawned; there it is hidden and a copy of the burst object is shown. When
// all have arrived the callback runs once, and one second of game time later the holder
// "parentOfCurrency" with everything under it is destroyed.
//
// All state lives in the effect's tasks, so one component runs any number of effects at
// once. Shared rules (counts and their limit, lost copies, host going away):
// collect_effect.h. The last flight step puts the copy on `to` itself. A flight time that is
// 0, negative or not a number makes the flight instant: the copy lands on `to` at once. An
// infinite flight time never ends: the copy goes on at its initial velocity (the curve's
// acceleration tends to 0), never arrives, and the callback never runs; the effect ends with
// its host. A stagger step that is not finite counts as 0.
#include <functional>
#include <string>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {

class RandomSpeedCollect : public engine::Component {
 public:
  std::string TypeName() const override { return "RandomSpeedCollect"; }

  // The object's RandomSpeedCollect, added first when it has none.
  static RandomSpeedCollect* getRandomSpeedCollect(engine::GameObject* object);

  // Starts an effect and returns at once (see the header comment).
  void BoombToCollectCurrency(engine::GameObject* flytemplate, engine::GameObject* bombtemplate, int count,
                              engine::Vector3 from, engine::Vector3 to, float speedx, float speedy, float speedz,
                              float usetime, float deltaTime, std::function<void()> callback);
};

}  // namespace AppFramework
