#include "bridge/scene_object_extensions.h"

#include "bridge/event_forwarders.h"
#include "bridge/ext_behaviour.h"
#include "bridge/timer_ext_behaviour.h"

namespace AppFramework {

std::shared_ptr<CountTimerInfo> SceneObjectExtensions::addSchedule(engine::GameObject* object, luart::LuaFunction fn,
                                                                   float interval, int32_t count,
                                                                   std::optional<bool> unscaled) {
  return Extends::TimerExtBehaviour::getTimerExtBehaviour(object)->addSchedule(interval, count, std::move(fn),
                                                                               unscaled.value_or(false));
}

void SceneObjectExtensions::setLuaTable(engine::GameObject* object, luart::LuaTable table) {
  Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable = std::move(table);
}

luart::LuaTable SceneObjectExtensions::getLuaTable(engine::GameObject* object) {
  const luart::LuaTable& held = Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable;
  return held.IsAlive() ? held : luart::LuaTable();
}

}  // namespace AppFramework
