#pragma once
// ScrollRect: a scroll view. A drag on its object moves its content rectangle with the
// pointer: each drag step adds the pointer's movement (PointerEventData::delta) to the
// content's anchoredPosition, x only while `horizontal` is on and y only while `vertical` is
// on (UI units are screen pixels, see ui.h). It has no inertia, elasticity, bounds or bars.
//
// A drag runs from OnBeginDrag to OnEndDrag. Switched off (or its object deactivated), the
// view drops the drag it is running; switched on again it ignores drag steps until a new drag
// begins. Handlers called while it is not active and enabled (code may call them directly,
// the event system never does) do nothing.
//
// Placed in scenes as "ScrollRect" (horizontal, vertical, content: a reference to an object
// with a RectTransform). Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {

class ClassTable;

namespace ui {

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  std::string TypeName() const override { return "ScrollRect"; }
  std::unique_ptr<Component> Clone() const override;

  bool horizontal = true;
  bool vertical = true;
  Handle<RectTransform> content;

  // Whether a drag is under way (begun, not ended, not dropped).
  bool dragging() const { return dragging_; }

  void OnBeginDrag(const std::shared_ptr<PointerEventData>& data) override;
  void OnDrag(const std::shared_ptr<PointerEventData>& data) override;
  void OnEndDrag(const std::shared_ptr<PointerEventData>& data) override;

 protected:
  void OnDisable() override { dragging_ = false; }

 private:
  bool dragging_ = false;
};

}  // namespace ui

// Describes "ScrollRect" (class_description.h): horizontal, vertical, content (saved with the
// scene), dragging.
void DescribeScrollRect(ClassTable& table);

}  // namespace engine
