#pragma once
// Registers the system's scene components with the scene-file registry, so that scenes such
// as the boot scene can be data: Main, GameBegin, NewLuaBinder, the bridge's components and
// the UI components (ui/ui_components.h).
namespace engine {
class ComponentRegistry;
}

namespace AppFramework {
void RegisterSystemComponents(engine::ComponentRegistry& registry);
}  // namespace AppFramework
