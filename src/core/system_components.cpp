/*
 * Fills one scene-file registry from several sources: NewLuaBinder directly by type and name, the
 * bridge's components from their described classes, and the rest through functions that each take
 * the same registry.
 */
#include "core/system_components.h"

#include "bridge/bridge_classes.h"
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
  RegisterUiSystemComponents(registry);
  RegisterCollectEffects(registry);
  registry.RegisterDescribed(BridgeClasses());
  RegisterLevelComponents(registry);
}

}  // namespace AppFramework
