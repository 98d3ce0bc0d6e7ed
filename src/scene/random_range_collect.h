#pragma once
// RandomRangeCollect: the random-range collect effect, in two phases. Burst: `count` copies
// of an item object are spawned at `from` (staggered by `deltaTime` seconds of real time) and
// each glides at `speedToBoom` units per second of game time to its own random rest point
// within `range` of `from` (in the plane of constant z through it). When all have come to
// rest, the effect pauses `timeToStop` seconds of game time. Collect: the copies glide, in
// the order they came to rest and staggered again, at `speedToCollect` to `to`, where each is
// hidden and a copy of the burst object is shown. When all have been collected the callback
// runs once, and one second of game time later the holder "parentOfCurrency" with everything
// under it is destroyed.
//
// Shared rules (counts and their limit, lost copies, host going away): collect_effect.h.
// The last step of a glide puts the copy on its end point itself. A speed of 0 or
// less (or not a number) makes a glide that has a distance to cover instant; a pause or a
// stagger step that is negative or not finite counts as 0.
#include <functional>
#include <string>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {

class RandomRangeCollect : public engine::Component {
 public:
  std::string TypeName() const override { return "RandomRangeCollect"; }

  // The object's RandomRangeCollect, added first when it has none.
  static RandomRangeCollect* getRandomRangeCollect(engine::GameObject* object);

  // Starts an effect and returns at once (see the header comment).
  void BoombToCollectCurrency(engine::GameObject* flytemplate, engine::GameObject* bombtemplate, int count,
                              engine::Vector3 from, engine::Vector3 to, float range, float speedToBoom,
                              float timeToStop, float speedToCollect, float deltaTime,
                              std::function<void()> callback);
};

}  // namespace AppFramework
