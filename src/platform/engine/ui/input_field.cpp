/*
 * Holds an edited string as UTF-16, limits its length, mirrors it into an optional label and
 * announces changes as UTF-8. The UTF-8 setter and the limit setter both end in the UTF-16
 * set_text, so cutting, comparing and notifying happen in one place.
 */
#include "platform/engine/ui/input_field.h"

#include <utility>

#include "platform/engine/base/utf16.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace ui {
namespace {

void Cut(std::u16string& text, int limit) {
  if (limit <= 0 || text.size() <= static_cast<size_t>(limit)) return;
  // The text is longer than the limit here, so text[end] exists. With limit 2 and "a" plus a
  // surrogate pair (3 units), the cut would fall inside the pair, so end becomes 1 and "a"
  // remains.
  size_t end = static_cast<size_t>(limit);
  // Keep a pair whole: drop its first half rather than leave it alone.
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF && text[end] >= 0xDC00 && text[end] <= 0xDFFF)
    --end;
  text.resize(end);
}

}  // namespace

InputField::InputField(const InputField& other)
    : Component(other), textComponent(other.textComponent), text_(other.text_), character_limit_(other.character_limit_) {}

std::unique_ptr<Component> InputField::Clone() const { return std::unique_ptr<Component>(new InputField(*this)); }

std::string InputField::text() const { return Utf16ToUtf8(text_); }

void InputField::set_text(std::string_view utf8) { set_text(Utf8ToUtf16(utf8)); }

void InputField::set_text(std::u16string text) {
  Cut(text, character_limit_);
  if (text == text_) return;
  text_ = std::move(text);
  // The label is updated before the event, so listeners find field and label in agreement.
  UpdateLabel();
  onValueChanged.Invoke(Utf16ToUtf8(text_));
}

void InputField::set_characterLimit(int limit) {
  character_limit_ = limit < 0 ? 0 : limit;
  set_text(text_);
}

// Assigning textComponent does not itself push the text; enabling the field does.
void InputField::OnEnable() { UpdateLabel(); }

void InputField::UpdateLabel() {
  if (Text* label = textComponent.get()) label->set_text(text_);
}

}  // namespace ui

namespace {
void SetFieldText(ui::InputField& field, std::string text) { field.set_text(std::string_view(text)); }
}  // namespace

void DescribeInputField(ClassTable& table) {
  using ui::InputField;
  table.Describe<InputField, Component>("InputField")
      .Property<&InputField::text, &SetFieldText>("text", kSaved)
      .Property<&InputField::characterLimit, &InputField::set_characterLimit>("characterLimit", kSaved)
      .Property<&InputField::textComponent, &InputField::textComponent>("textComponent", kSaved);
}

}  // namespace engine
