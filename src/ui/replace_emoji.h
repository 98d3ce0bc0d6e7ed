#pragma once
// replaceEmoji: keeps emoji and similar symbols out of the text input field on its object.
// After every change of the field's value (FilterEmoji, a listener of its value-changed
// event) it removes every UTF-16 surrogate unit, that is both halves of every character
// outside the Basic Multilingual Plane and any lone surrogate (the pattern "\p{Cs}" matched
// unit by unit), then every character from U+2600 to U+2B55 (the pattern "[\u2600-\u2B55]"),
// and sets the field's text to the result. The field ignores an unchanged text; a changed one
// raises the event again, and the second pass removes nothing. So a pasted run of emoji is
// cleaned in one pass, and the event is raised once more with the cleaned value.
//
// It looks the field up and adds its listener at start; without a field it does nothing. It
// removes its listener when it is destroyed while the field stays (a destroyed component is
// never called).
//
// Placed in scenes and templates as "replaceEmoji"; scripts do not reach it.
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/input_field.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class replaceEmoji : public engine::Component {
 public:
  replaceEmoji() = default;
  std::string TypeName() const override { return "replaceEmoji"; }
  // The copy starts without a listener; it adds its own when it starts.
  std::unique_ptr<engine::Component> Clone() const override;

  engine::Handle<engine::ui::InputField> inputField;

  // The listener; `value` (the field's new value) is not used: the field's text is read.
  void FilterEmoji(const std::string& value);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::ui::InputField> listening_to_;
  int listener_id_ = 0;
};

// Describes replaceEmoji in the class table (no saved fields).
void DescribeReplaceEmoji(engine::ClassTable& table);

}  // namespace AppFramework
