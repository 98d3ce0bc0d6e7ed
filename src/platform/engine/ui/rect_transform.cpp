/*
 * Keeps the 2D layout values of a UI element and tells the graphics that depend on them when one
 * changes. The setters pass through Assign, which stores the value and then has Changed notify the
 * graphics on the object and below it. The local rectangle is not stored: rect() computes it anew
 * through ui::LocalRect, so it follows the current values.
 */
#include "platform/engine/ui/rect_transform.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

// Graphics lay out against their parent rectangles, so a change reaches the whole subtree.
void Changed(RectTransform& rect) {
  // A component that sits on no object has no subtree to tell; its value is stored all the same.
  GameObject* object = rect.gameObject();
  if (!object) return;
  for (ui::Graphic* g : object->GetComponentsInChildren<ui::Graphic>(true)) g->OnRectTransformDimensionsChange();
}

// `field` must be a member of `rect`. An equal value returns early and spares the walk over the
// subtree. The value is stored before the notice, so a graphic that reads the rectangle in its
// handler sees the new one.
void Assign(RectTransform& rect, Vector2& field, Vector2 value) {
  if (field.x == value.x && field.y == value.y) return;
  field = value;
  Changed(rect);
}

}  // namespace

void RectTransform::set_anchoredPosition(Vector2 position) { Assign(*this, anchored_position_, position); }
void RectTransform::set_sizeDelta(Vector2 size) { Assign(*this, size_delta_, size); }
void RectTransform::set_pivot(Vector2 pivot) { Assign(*this, pivot_, pivot); }
void RectTransform::set_anchorMin(Vector2 anchor) { Assign(*this, anchor_min_, anchor); }
void RectTransform::set_anchorMax(Vector2 anchor) { Assign(*this, anchor_max_, anchor); }
ui::Rect RectTransform::rect() const { return ui::LocalRect(*this); }

namespace {
Rect2D LocalRect(const RectTransform& t) {
  ui::Rect local = t.rect();
  return Rect2D{local.x, local.y, local.width, local.height};
}
}  // namespace

void DescribeRectTransform(ClassTable& table) {
  table.Describe<RectTransform, Component>("RectTransform")
      .Property<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>("anchoredPosition", kSaved)
      .Property<&RectTransform::sizeDelta, &RectTransform::set_sizeDelta>("sizeDelta", kSaved)
      .Property<&RectTransform::pivot, &RectTransform::set_pivot>("pivot", kSaved)
      .Property<&RectTransform::anchorMin, &RectTransform::set_anchorMin>("anchorMin", kSaved)
      .Property<&RectTransform::anchorMax, &RectTransform::set_anchorMax>("anchorMax", kSaved)
      .Property<&LocalRect>("rect");
}

}  // namespace engine
