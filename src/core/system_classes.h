#pragma once
// The system's classes in the class table (platform/engine/objects/class_description.h):
// SystemClasses() describes them into ClassTable::Instance() the first time it is called,
// after the engine's classes: the folders' own (bridge/bridge_classes.h, ui/ui_classes.h,
// scene/scene_classes.h, sdk/sdk_classes.h) and core's boot scene components Main, GameBegin and NewLuaBinder.
// Each description sits beside its class and says what scene files give it.
//
// RegisterSystemComponents registers every described component with a scene-file registry,
// so that scenes such as the boot scene can be data, and installs the rich-text renderers'
// font initialisation (ui/rich_text_data.h).
namespace engine {
class ClassTable;
class ComponentRegistry;
}  // namespace engine

namespace AppFramework {

engine::ClassTable& SystemClasses();
void RegisterSystemComponents(engine::ComponentRegistry& registry);

}  // namespace AppFramework
