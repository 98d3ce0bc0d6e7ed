/*
 * Moves the content rectangle with the pointer during a drag. The handlers share one flag,
 * dragging_: OnBeginDrag sets it, OnDrag does nothing without it, and OnEndDrag and OnDisable
 * clear it.
 */
#include "platform/engine/ui/scroll_rect.h"

#include "platform/engine/objects/class_description.h"

namespace engine {
namespace ui {

std::unique_ptr<Component> ScrollRect::Clone() const {
  auto copy = std::make_unique<ScrollRect>(*this);
  copy->dragging_ = false;  // a copy has no pointer on it
  return copy;
}

void ScrollRect::OnBeginDrag(const std::shared_ptr<PointerEventData>&) {
  if (isActiveAndEnabled()) dragging_ = true;
}

void ScrollRect::OnDrag(const std::shared_ptr<PointerEventData>& data) {
  if (!dragging_ || !isActiveAndEnabled() || !data) return;
  RectTransform* moved = content.get();
  if (!moved) return;
  // The step is added to the current position, not to one remembered from the start of the drag,
  // so moves made by other code in between are kept. With only `horizontal` on, (10, 20) and a
  // delta of (3, -5) give (13, 20).
  Vector2 position = moved->anchoredPosition();
  if (horizontal) position.x += data->delta.x;
  if (vertical) position.y += data->delta.y;
  moved->set_anchoredPosition(position);
}

void ScrollRect::OnEndDrag(const std::shared_ptr<PointerEventData>&) { dragging_ = false; }

}  // namespace ui

void DescribeScrollRect(ClassTable& table) {
  table.Describe<ui::ScrollRect, Component>("ScrollRect")
      .Property<&ui::ScrollRect::horizontal, &ui::ScrollRect::horizontal>("horizontal", kSaved)
      .Property<&ui::ScrollRect::vertical, &ui::ScrollRect::vertical>("vertical", kSaved)
      .Property<&ui::ScrollRect::content, &ui::ScrollRect::content>("content", kSaved)
      .Property<&ui::ScrollRect::dragging>("dragging");
}

}  // namespace engine
