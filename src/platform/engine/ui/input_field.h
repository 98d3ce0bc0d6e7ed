#pragma once
// A text input field, the least of it: the text being edited, a character limit and the
// value-changed event. There is no keyboard, caret or selection; code (a test, a paste) sets
// the text.
//
// set_text does nothing when the new text, cut to the character limit, equals the field's
// text; otherwise the field stores it, shows it in its text component when it has one, and
// raises onValueChanged with the new text (UTF-8). A listener may set the text again from
// inside the event; that raises the event once more (nested), unless the text is unchanged.
// The character limit counts UTF-16 units (0, the default, is no limit; a negative limit
// counts as 0); a cut never splits a surrogate pair.
//
// Main thread only, like every engine object.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/base/persistent_event.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {

class ClassTable;

namespace ui {

class Text;

class InputField : public Component {
 public:
  InputField() = default;
  std::string TypeName() const override { return "InputField"; }
  // The copy carries the text, the limit and the text component, not the listeners.
  std::unique_ptr<Component> Clone() const override;

  std::string text() const;
  const std::u16string& text16() const { return text_; }
  void set_text(std::u16string text);
  void set_text(std::string_view utf8);

  int characterLimit() const { return character_limit_; }
  // Cuts the current text too (raising the event when that changes it).
  void set_characterLimit(int limit);

  // The text widget that shows the text (usually on a child object); none by default.
  Handle<Text> textComponent;

  PersistentEvent<std::string> onValueChanged;

 protected:
  void OnEnable() override;

 private:
  InputField(const InputField& other);
  void UpdateLabel();

  std::u16string text_;
  int character_limit_ = 0;
};

}  // namespace ui

// Describes "InputField" (class_description.h); saved with the scene: text, characterLimit,
// textComponent (a reference to an object with a Text).
void DescribeInputField(ClassTable& table);

}  // namespace engine
