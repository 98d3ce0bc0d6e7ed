#include "platform/engine/ui/scroll_rect.h"

#include "platform/engine/objects/scene_reader.h"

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
  Vector2 position = moved->anchoredPosition();
  if (horizontal) position.x += data->delta.x;
  if (vertical) position.y += data->delta.y;
  moved->set_anchoredPosition(position);
}

void ScrollRect::OnEndDrag(const std::shared_ptr<PointerEventData>&) { dragging_ = false; }

}  // namespace ui

void RegisterScrollRect(ComponentRegistry& registry) {
  registry.Register<ui::ScrollRect>("ScrollRect")
      .Field("horizontal", &ui::ScrollRect::horizontal)
      .Field("vertical", &ui::ScrollRect::vertical)
      .Field("content", &ui::ScrollRect::content);
}

}  // namespace engine
