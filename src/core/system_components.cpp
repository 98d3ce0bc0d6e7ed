#include "core/system_components.h"

#include "bridge/bridge_components.h"
#include "bridge/game_event.h"
#include "bridge/refer_game_objects.h"
#include "core/boot.h"
#include "core/lua_binder.h"
#include "platform/engine/objects/scene_reader.h"
#include "scene/collect_effects_lua.h"
#include "scene/level_components_lua.h"
#include "ui/ui_components.h"

namespace AppFramework {

void RegisterSystemComponents(engine::ComponentRegistry& registry) {
  RegisterBootComponents(registry);
  registry.Register<NewLuaBinder>("NewLuaBinder");
  RegisterGameEventListener(registry);
  RegisterReferGameObjects(registry);
  RegisterUiSystemComponents(registry);
  RegisterCollectEffects(registry);
  RegisterBridgeComponents(registry);
  RegisterLevelComponents(registry);
}

}  // namespace AppFramework
