#pragma once
// Registers the components of the scene-to-Lua bridge with the engine's component registry,
// under their class names, so that scene files can place them (they have no fields of their
// own; scripts set their functions).
namespace engine {
class ComponentRegistry;
}

namespace AppFramework {

void RegisterBridgeComponents(engine::ComponentRegistry& registry);

}  // namespace AppFramework
