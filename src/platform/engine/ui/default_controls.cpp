/*
 * Assembles a stock element by creating the object, fixing its rectangle, and only then adding the
 * graphic.
 */
#include "platform/engine/ui/default_controls.h"

#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {

GameObject* DefaultControls::CreateImage(const Resources&) {
  GameObject* object = CreateGameObject("Image");
  auto* rect = object->GetOrAddComponent<RectTransform>();
  if (rect) {
    rect->set_anchorMin({0.5f, 0.5f});
    rect->set_anchorMax({0.5f, 0.5f});
    rect->set_pivot({0.5f, 0.5f});
    // With both anchors on one point, sizeDelta is the full size.
    rect->set_sizeDelta({100, 100});
  }
  object->AddComponent<ui::Image>();
  return object;
}

}  // namespace engine
