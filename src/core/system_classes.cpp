/*
 * Builds the shared class table once, inside the initialiser of a function-local static, so a
 * later call only returns the same reference. Registration goes through that call as well, which
 * means the table is complete before the registry reads it.
 */
#include "core/system_classes.h"

#include "bridge/bridge_classes.h"
#include "core/boot.h"
#include "core/game_begin.h"
#include "core/lua_binder.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "scene/scene_classes.h"
#include "sdk/sdk_classes.h"
#include "ui/rich_text_data.h"
#include "ui/ui_classes.h"

namespace AppFramework {

engine::ClassTable& SystemClasses() {
  static engine::ClassTable& table = []() -> engine::ClassTable& {
    // Called only for their effect on the table; the returned values are not used.
    BridgeClasses();
    UiClasses();
    SceneClasses();
    SdkClasses();
    engine::ClassTable& t = engine::ClassTable::Instance();
    DescribeGameBegin(t);
    DescribeMain(t);
    DescribeNewLuaBinder(t);
    return t;
  }();
  return table;
}

void RegisterSystemComponents(engine::ComponentRegistry& registry) {
  RichTextResources::Install();  // rich-text renderers take their font and material from the bundles
  registry.RegisterDescribed(SystemClasses());
}

}  // namespace AppFramework
