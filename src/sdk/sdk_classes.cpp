/*
 * Adds the callback manager to the engine's own class table and returns that table.
 */
#include "sdk/sdk_classes.h"

#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "sdk/apps_flyer_callback_manager.h"

namespace AppFramework {

engine::ClassTable& SdkClasses() {
  // The static's initializer runs once, which prevents a second description.
  static engine::ClassTable& table = []() -> engine::ClassTable& {
    engine::ClassTable& t = engine::EngineClasses();
    DescribeAppsFlyerCallbackManager(t);
    return t;
  }();
  return table;
}

}  // namespace AppFramework
