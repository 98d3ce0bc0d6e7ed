/*
 * Ties class-name strings to C++ component types in the registry the caller passes in, one
 * Register call per type, and keeps no state of its own.
 */
#include "bridge/bridge_components.h"

#include "bridge/event_forwarders.h"
#include "bridge/followers.h"
#include "bridge/load_scene_ext_behaviour.h"
#include "bridge/start_ext_behaviour.h"
#include "bridge/timer_ext_behaviour.h"
#include "platform/engine/objects/scene_reader.h"

namespace AppFramework {

// Every call runs the whole list again on the given registry; there is no run-once guard like the
// static in BridgeClasses.
void RegisterBridgeComponents(engine::ComponentRegistry& registry) {
  using namespace Extends;
  // For the forwarders, the string equals both the class's TypeName() and the name used in
  // DescribeEventForwarders, so a rename has to reach all three places.
  registry.Register<AccelerationExtBehaviour>("AccelerationExtBehaviour");
  registry.Register<AnimationExt>("AnimationExt");
  registry.Register<Collision2DExtBehaviour>("Collision2DExtBehaviour");
  registry.Register<CollisionExtBehaviour>("CollisionExtBehaviour");
  registry.Register<Trigger2DExtBehaviour>("Trigger2DExtBehaviour");
  registry.Register<TriggerExtBehaviour>("TriggerExtBehaviour");
  registry.Register<UpdateExtBehaviour>("UpdateExtBehaviour");
  registry.Register<LateUpdateExtBehaviour>("LateUpdateExtBehaviour");
  registry.Register<FixedUpdateExtBehaviour>("FixedUpdateExtBehaviour");
  registry.Register<VisibleExtBehaviour>("VisibleExtBehaviour");
  registry.Register<CommonExtBehaviour>("CommonExtBehaviour");
  registry.Register<DragExtBehaviour>("DragExtBehaviour");
  registry.Register<PointerExtBehaviour>("PointerExtBehaviour");
  registry.Register<LuaTableExtBehaviour>("LuaTableExtBehaviour");
  registry.Register<OnDestroyExtBehaviour>("OnDestroyExtBehaviour");
  registry.Register<StartExtBehaviour>("StartExtBehaviour");
  // Scene files find the class by this string, so the spelling Offect is part of the name:
  // changing it here would lose scenes that already carry it.
  registry.Register<PositionOffectExtBehaviour>("PositionOffectExtBehaviour");
  registry.Register<RotationOffectExtBehaviour>("RotationOffectExtBehaviour");
  registry.Register<ScaleOffectExtBehaviour>("ScaleOffectExtBehaviour");
  registry.Register<TimerExtBehaviour>("TimerExtBehaviour");
  registry.Register<LoadSceneExtBehaviour>("LoadSceneExtBehaviour");
}

}  // namespace AppFramework
