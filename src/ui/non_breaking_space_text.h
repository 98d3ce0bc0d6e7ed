#pragma once
// NonBreakingSpaceText: keeps every space of the UI text widget on its object non-breaking.
// Whenever the widget's vertices are marked for rebuilding (every change of its text does
// that), each space U+0020 of its text becomes `no_breaking_space` (U+00A0); no other white
// space is touched. Setting the replaced text marks the vertices again, and the second call
// finds no space and does nothing; a text without spaces is left alone.
//
// Listens from wake (OnTextChange registered as the widget's dirty-vertices listener) until
// it is destroyed; then it looks the widget up again and unregisters from it, only when it is
// the widget it registered with (a widget put there later never had its listener). Without a
// widget, or once it is destroyed, it does nothing.
//
// Placed in scenes and templates as "NonBreakingSpaceText"; scripts do not reach it.
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/ui.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class NonBreakingSpaceText : public engine::Component {
 public:
  NonBreakingSpaceText() = default;
  std::string TypeName() const override { return "NonBreakingSpaceText"; }
  // The copy starts without a listener; it registers its own when it wakes.
  std::unique_ptr<engine::Component> Clone() const override;

  static const std::u16string no_breaking_space;

  engine::Handle<engine::ui::Text> textComponent;

  void OnTextChange();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::ui::Text> listening_to_;
  int listener_id_ = 0;
};

// Describes NonBreakingSpaceText in the class table: no saved fields; OnTextChange is
// callable by name.
void DescribeNonBreakingSpaceText(engine::ClassTable& table);

}  // namespace AppFramework
