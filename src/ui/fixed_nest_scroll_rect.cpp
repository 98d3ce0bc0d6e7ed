#include "ui/fixed_nest_scroll_rect.h"

#include <cmath>
#include <vector>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {
namespace {

void Switch(const engine::Handle<engine::ui::ScrollRect>& view, bool on) {
  if (engine::ui::ScrollRect* v = view.get()) v->set_enabled(on);
}

// The angle a between the movement and straight up lies in (45, 135) exactly when the movement
// is more sideways than up or down. Comparing the components gives the same answer as the
// angle without its rounding, so exact diagonals stay vertical; no movement is vertical.
bool IsHorizontalStep(engine::Vector2 delta) { return std::fabs(delta.y) < std::fabs(delta.x); }

}  // namespace

FixedNestScrollRect::FixedNestScrollRect() : innerIsVertical(true) {}

void FixedNestScrollRect::reSearchParentScrollRect() {
  engine::Transform* own = transform();
  engine::Transform* parent = own ? own->parent() : nullptr;
  if (lastParent.get() == parent) return;  // two absent parents are the same
  lastParent = parent;
  outerScrollView = nullptr;
  std::vector<engine::ui::ScrollRect*> found = GetComponentsInParent<engine::ui::ScrollRect>(false);
  if (found.empty()) return;
  innerScrollView = found[0];
  if (found.size() >= 2) outerScrollView = found[1];
}

void FixedNestScrollRect::OnBeginDrag(const std::shared_ptr<engine::PointerEventData>& data) {
  if (engine::ui::ScrollRect* inner = innerScrollView.get()) innerIsVertical = inner->vertical;
  if (engine::ui::ScrollRect* outer = outerScrollView.get()) outer->OnBeginDrag(data);
}

void FixedNestScrollRect::OnDrag(const std::shared_ptr<engine::PointerEventData>& data) {
  engine::ui::ScrollRect* outer = outerScrollView.get();
  if (!outer) return;
  // The outer view takes the step in the state the previous step left it.
  outer->OnDrag(data);
  if (data && IsHorizontalStep(data->delta)) {
    Switch(innerScrollView, !innerIsVertical);
    Switch(outerScrollView, innerIsVertical);
  } else {
    Switch(outerScrollView, !innerIsVertical);
    Switch(innerScrollView, innerIsVertical);
  }
}

void FixedNestScrollRect::OnEndDrag(const std::shared_ptr<engine::PointerEventData>& data) {
  engine::ui::ScrollRect* outer = outerScrollView.get();
  if (!outer) return;
  outer->OnEndDrag(data);
  Switch(outerScrollView, true);
  Switch(innerScrollView, true);
}

void DescribeFixedNestScrollRect(engine::ClassTable& table) {
  table.Describe<FixedNestScrollRect, engine::Component>("FixedNestScrollRect")
      .ScriptModule("AppFramework")
      .Method<&FixedNestScrollRect::reSearchParentScrollRect>("reSearchParentScrollRect");
}

}  // namespace AppFramework
