#include "bridge/scene_object_extensions.h"

#include "bridge/event_forwarders.h"
#include "bridge/ext_behaviour.h"

namespace AppFramework {

void SceneObjectExtensions::setLuaTable(engine::GameObject* object, luart::LuaTable table) {
  Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable = std::move(table);
}

luart::LuaTable SceneObjectExtensions::getLuaTable(engine::GameObject* object) {
  const luart::LuaTable& held = Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable;
  return held.IsAlive() ? held : luart::LuaTable();
}

}  // namespace AppFramework
