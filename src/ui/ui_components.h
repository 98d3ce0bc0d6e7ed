#pragma once
// Registers the UI code's scene components with the scene-file registry, so that scenes name
// them and other code can add them by name (ComponentRegistry::Find(name)->add(object)):
//   "NoDrawingRayCast"  raycastTarget (boolean)
//   "UnderLineText"     the saved fields of "Text" and "Graphic" (platform/engine/ui/ui.h)
//   "FixedNestScrollRect" no fields
//   "Collider2DButtonImage"  areaColliders ([{"ref": path}, ...]: each object's 2D collider),
//                       isInverse (boolean)
//   "TextSetMaxWidth"   maxwidth; "NonBreakingSpaceText", "replaceEmoji" (no fields)
//   "DynamicFontTextureRebuildTracker" no fields
// It also installs the rich-text renderers' font initialisation (rich_text_data.h).
namespace engine {
class ComponentRegistry;
}

namespace AppFramework {
void RegisterUiSystemComponents(engine::ComponentRegistry& registry);
}  // namespace AppFramework
