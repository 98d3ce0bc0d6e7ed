#pragma once
// Registers the UI code's scene components with the scene-file registry, so that scenes name
// them and other code can add them by name (ComponentRegistry::Find(name)->add(object)):
//   "NoDrawingRayCast"  raycastTarget (boolean)
namespace engine {
class ComponentRegistry;
}

namespace AppFramework {
void RegisterUiSystemComponents(engine::ComponentRegistry& registry);
}  // namespace AppFramework
