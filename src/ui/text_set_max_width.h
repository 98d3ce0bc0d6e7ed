#pragma once
// TextSetMaxWidth: caps the width of a text that sizes itself to its content. A text
// narrower than `maxwidth` keeps its own width; a wider one is laid out at `maxwidth` and
// wraps. The object carries a layout element (layout.h), whose preferred width is the cap,
// and a content-size fitter that sizes the rectangle from the preferred width: while the
// layout element is off the text's own width rules, once it is on the cap does.
//
//   wake   looks up the fitter, the layout element and the rectangle of its own object and
//          switches the layout element off;
//   start  sets the layout element's preferred width to `maxwidth` (when not 0);
//   late frame (once after all updates): resetLayOutElement, then the component switches
//          itself off. Enabling it again makes it measure again at the end of that frame.
// resetLayOutElement: with `maxwidth` 0 nothing; else the layout element is switched on
// exactly when the rectangle is wider than `maxwidth` (a width equal to it leaves it off).
// The measure happens before the frame's layout pass, so it reads the width the last pass
// gave the rectangle (or the one a scene stored).
//
// Measuring again while the cap is on would read the cap itself, not the text, and so lift
// the cap of every text; the rectangle is therefore laid out once without the cap right
// before it is read (the layout element switched off, the fitter run at once).
//
// A missing or destroyed layout element or rectangle makes it do nothing. Placed in scenes
// and templates as "TextSetMaxWidth" (field maxwidth); scripts do not reach it.
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/layout.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class TextSetMaxWidth : public engine::Component {
 public:
  TextSetMaxWidth() = default;
  std::string TypeName() const override { return "TextSetMaxWidth"; }
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TextSetMaxWidth>(*this); }

  float maxwidth = 0;
  engine::Handle<engine::ui::ContentSizeFitter> sizeFitter;
  engine::Handle<engine::ui::LayoutElement> layoutElement;
  engine::Handle<engine::RectTransform> rectTransform;

  void resetLayOutElement();

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
};

// Describes TextSetMaxWidth in the class table: maxwidth is saved with the scene;
// resetLayOutElement is callable by name.
void DescribeTextSetMaxWidth(engine::ClassTable& table);

}  // namespace AppFramework
