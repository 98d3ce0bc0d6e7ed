/*
 * Decides once per enabling whether a text needs its width cap, using the layout element as the
 * switch. Awake finds the parts and clears the switch, Start stores the cap, and LateUpdate
 * measures and then disables the component.
 */
#include "ui/text_set_max_width.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {

void TextSetMaxWidth::Awake() {
  sizeFitter = GetComponent<engine::ui::ContentSizeFitter>();
  layoutElement = GetComponent<engine::ui::LayoutElement>();
  rectTransform = GetComponent<engine::RectTransform>();
  // Starts without the cap, so that the first measurement is of the text itself.
  if (engine::ui::LayoutElement* element = layoutElement.get()) element->set_enabled(false);
}

void TextSetMaxWidth::Start() {
  // Zero means no cap, and the element stays off as Awake left it.
  if (maxwidth == 0) return;
  if (engine::ui::LayoutElement* element = layoutElement.get()) element->set_preferredWidth(maxwidth);
}

void TextSetMaxWidth::LateUpdate() {
  resetLayOutElement();
  set_enabled(false);
}

void TextSetMaxWidth::resetLayOutElement() {
  if (maxwidth == 0) return;
  engine::ui::LayoutElement* element = layoutElement.get();
  engine::RectTransform* rect = rectTransform.get();
  if (!element || !rect) return;
  if (element->enabled()) {
    // The rectangle shows the cap: lay it out without it to see the text's own width.
    element->set_enabled(false);
    // With maxwidth 200 and a text 260 wide, the capped rectangle reads 200, and 200 > 200 would
    // switch the cap off. After this rebuild it reads 260 and the cap returns.
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  }
  element->set_enabled(rect->rect().width > maxwidth);
}

void DescribeTextSetMaxWidth(engine::ClassTable& table) {
  table.Describe<TextSetMaxWidth, engine::Component>("TextSetMaxWidth")
      .ScriptModule("AppFramework")
      .Property<&TextSetMaxWidth::maxwidth, &TextSetMaxWidth::maxwidth>("maxwidth", engine::kSaved | engine::kNoScript)
      .Method<&TextSetMaxWidth::resetLayOutElement>("resetLayOutElement");
}

}  // namespace AppFramework
