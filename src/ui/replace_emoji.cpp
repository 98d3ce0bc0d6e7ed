#include "ui/replace_emoji.h"

#include <unicode/utf16.h>

#include <utility>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"

namespace AppFramework {
namespace {

// The two patterns in turn. The first one matches UTF-16 units, not code points, so after it
// no surrogate is left and the second one is a test of single units.
std::u16string WithoutEmoji(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t unit : text)
    if (!U16_IS_SURROGATE(unit)) out += unit;
  std::erase_if(out, [](char16_t unit) { return unit >= 0x2600 && unit <= 0x2B55; });
  return out;
}

}  // namespace

std::unique_ptr<engine::Component> replaceEmoji::Clone() const {
  auto copy = std::make_unique<replaceEmoji>(*this);
  copy->listening_to_.reset();
  copy->listener_id_ = 0;
  return copy;
}

void replaceEmoji::Start() {
  inputField = GetComponent<engine::ui::InputField>();
  engine::ui::InputField* field = inputField.get();
  if (!field) return;
  listening_to_ = field;
  listener_id_ = field->onValueChanged.AddListener([this](const std::string& value) { FilterEmoji(value); });
}

void replaceEmoji::OnDestroy() {
  if (engine::ui::InputField* field = listening_to_.get()) field->onValueChanged.RemoveListener(listener_id_);
  listening_to_.reset();
}

void replaceEmoji::FilterEmoji(const std::string& /*value*/) {
  engine::ui::InputField* field = inputField.get();
  if (!field) return;
  field->set_text(WithoutEmoji(field->text16()));
}

void DescribeReplaceEmoji(engine::ClassTable& table) {
  table.Describe<replaceEmoji, engine::Component>("replaceEmoji").ScriptModule("AppFramework");
}

}  // namespace AppFramework
