/*
 * Rewrites the spaces of a text widget from inside the widget's own dirty-vertices notification.
 * Awake finds the widget and registers OnTextChange, which edits the text, and OnDestroy undoes
 * the registration.
 */
#include "ui/non_breaking_space_text.h"
#include "platform/engine/objects/class_description.h"

namespace AppFramework {

const std::u16string NonBreakingSpaceText::no_breaking_space = u"\u00A0";

std::unique_ptr<engine::Component> NonBreakingSpaceText::Clone() const {
  // The member-wise copy also takes the original's registration; cleared here, it cannot make the
  // copy's OnDestroy unregister the original's listener.
  auto copy = std::make_unique<NonBreakingSpaceText>(*this);
  copy->listening_to_.reset();
  copy->listener_id_ = 0;
  return copy;
}

void NonBreakingSpaceText::Awake() {
  textComponent = GetComponent<engine::ui::Text>();
  engine::ui::Text* text = textComponent.get();
  if (!text) return;
  listening_to_ = text;
  listener_id_ = text->RegisterDirtyVerticesCallback([this] { OnTextChange(); });
}

void NonBreakingSpaceText::OnDestroy() {
  engine::ui::Text* text = GetComponent<engine::ui::Text>();
  // Listener ids belong to one widget: never unregister a stranger's listener.
  if (text && text == listening_to_.get()) text->UnregisterDirtyVerticesCallback(listener_id_);
  listening_to_.reset();
}

void NonBreakingSpaceText::OnTextChange() {
  engine::ui::Text* text = textComponent.get();
  if (!text) return;
  const std::u16string& current = text->text16();
  // Ends the recursion: set_text below re-enters this method, and the replaced text has no U+0020
  // left.
  if (current.find(u' ') == std::u16string::npos) return;
  // Built apart because `current` refers to the widget's own string, which stays unchanged until
  // set_text.
  std::u16string replaced;
  replaced.reserve(current.size());
  for (char16_t unit : current) {
    if (unit == u' ')
      replaced += no_breaking_space;
    else
      replaced += unit;
  }
  text->set_text(std::move(replaced));
}

void DescribeNonBreakingSpaceText(engine::ClassTable& table) {
  table.Describe<NonBreakingSpaceText, engine::Component>("NonBreakingSpaceText")
      .ScriptModule("AppFramework")
      .Method<&NonBreakingSpaceText::OnTextChange>("OnTextChange");
}

}  // namespace AppFramework
