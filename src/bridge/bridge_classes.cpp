/*
 * Adds the descriptions of the bridge's classes to the engine's own class table and returns that
 * same table, so one call yields both sets.
 */
#include "bridge/bridge_classes.h"

#include "bridge/event_forwarders.h"
#include "bridge/followers.h"
#include "bridge/game_event.h"
#include "bridge/load_scene_ext_behaviour.h"
#include "bridge/refer_game_objects.h"
#include "bridge/start_ext_behaviour.h"
#include "bridge/timer_ext_behaviour.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"

namespace AppFramework {

engine::ClassTable& BridgeClasses() {
  // The static's initializer runs on the first call only; later calls skip the lambda, so the
  // Describe functions are not repeated.
  static engine::ClassTable& table = []() -> engine::ClassTable& {
    engine::ClassTable& t = engine::EngineClasses();
    Extends::DescribeEventForwarders(t);
    Extends::DescribeStartExtBehaviour(t);
    Extends::DescribeFollowers(t);
    Extends::DescribeTimerExtBehaviour(t);
    Extends::DescribeLoadSceneExtBehaviour(t);
    DescribeGameEventListener(t);
    DescribeReferGameObjects(t);
    return t;
  }();
  return table;
}

}  // namespace AppFramework
