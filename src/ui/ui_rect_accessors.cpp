/*
 * Splits a rectangle's vector properties into single numbers and joins them again, holding no
 * state.
 */
#include "ui/ui_rect_accessors.h"

#include "platform/engine/ui/rect_transform.h"

namespace AppFramework {

float UiRectAccessors::getAnchoredPositionX(const engine::RectTransform& rect) { return rect.anchoredPosition().x; }
float UiRectAccessors::getAnchoredPositionY(const engine::RectTransform& rect) { return rect.anchoredPosition().y; }
// Replaces both components. To move only x, pass the current y back, as in
// setAnchoredPosition(rect, 10, getAnchoredPositionY(rect)).
void UiRectAccessors::setAnchoredPosition(engine::RectTransform& rect, float x, float y) {
  rect.set_anchoredPosition({x, y});
}

float UiRectAccessors::getSizeDeltaX(const engine::RectTransform& rect) { return rect.sizeDelta().x; }
float UiRectAccessors::getSizeDeltaY(const engine::RectTransform& rect) { return rect.sizeDelta().y; }
void UiRectAccessors::setSizeDelta(engine::RectTransform& rect, float x, float y) { rect.set_sizeDelta({x, y}); }

// A pivot is a fraction of the rectangle's size, not a distance: 0.5 on both axes is the centre.
float UiRectAccessors::getPivotX(const engine::RectTransform& rect) { return rect.pivot().x; }
float UiRectAccessors::getPivotY(const engine::RectTransform& rect) { return rect.pivot().y; }
void UiRectAccessors::setPivot(engine::RectTransform& rect, float x, float y) { rect.set_pivot({x, y}); }

}  // namespace AppFramework
