#pragma once
// FixedNestScrollRect: shares the drags of a scroll view that lies inside the content of
// another between the two. It sits on the object of the inner scroll view, receives the same
// drag events as that view (the event system gives them to every drag handler of the object),
// hands each one to the outer scroll view and, at every drag step, leaves on only the view whose
// axis fits the step: the inner one for steps along its axis (vertical when its `vertical` flag
// was on as the drag began), the outer one for steps across it. A step is horizontal when its
// angle to straight up lies strictly between 45 and 135 degrees; a step without movement is
// vertical. The end of a drag switches the outer view on, then the inner one.
//
// Once a step has switched a view off, that view stays still for the rest of the drag: a
// scroll view dropped its drag when it went off and ignores steps until a new one begins.
//
// The views are found at Start and again at the first frame after the object's direct parent
// changed: the first scroll view on this object or its nearest ancestor is the inner one, the
// second the outer one (objects inactive in the hierarchy are passed over; scroll views that are
// merely switched off count). With fewer than two nothing is routed and nothing switched. The
// search never switches a view. Every view is tested for presence before it is used or
// switched, so a view destroyed during a drag is simply left out.
//
// Placed in scenes and templates as "FixedNestScrollRect" (no fields); scripts do not reach it.
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/scroll_rect.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class FixedNestScrollRect : public engine::Component,
                            public engine::BeginDragHandler,
                            public engine::DragHandler,
                            public engine::EndDragHandler {
 public:
  FixedNestScrollRect();
  // A copy finds its own views: it starts as a new component does.
  FixedNestScrollRect(const FixedNestScrollRect& other) : engine::Component(other) {}
  std::string TypeName() const override { return "FixedNestScrollRect"; }
  std::unique_ptr<engine::Component> Clone() const override {
    return std::make_unique<FixedNestScrollRect>(*this);
  }

  // Finds the two scroll views again when the direct parent is not the one of the last search.
  void reSearchParentScrollRect();

  void OnBeginDrag(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnDrag(const std::shared_ptr<engine::PointerEventData>& data) override;
  void OnEndDrag(const std::shared_ptr<engine::PointerEventData>& data) override;

 protected:
  void Start() override { reSearchParentScrollRect(); }
  void Update() override { reSearchParentScrollRect(); }

 private:
  engine::Handle<engine::ui::ScrollRect> outerScrollView;
  bool innerIsVertical = true;
  engine::Handle<engine::ui::ScrollRect> innerScrollView;
  engine::Handle<engine::Transform> lastParent;
};

// Describes FixedNestScrollRect in the class table: no saved fields (it finds its scroll
// views itself); reSearchParentScrollRect is callable by name.
void DescribeFixedNestScrollRect(engine::ClassTable& table);

}  // namespace AppFramework
