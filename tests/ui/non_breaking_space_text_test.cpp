// NonBreakingSpaceText: spaces of a wrapped text become U+00A0 (and the text then wraps
// inside words), other white space stays, the passes each change costs, and destruction with
// the text widget gone or replaced.
#include "ui/non_breaking_space_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/base/utf16.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/ui.h"

namespace AppFramework {
namespace {

using engine::ui::Text;

class NonBreakingSpaceTextTest : public ::testing::Test {
 protected:
  // A text 60 wide (six units of the built-in font at size 20), wrapping, with the component
  // and a listener of our own that counts the dirty-vertices notices.
  void SetUp() override {
    object = engine::CreateGameObject("Label");
    text = object->AddComponent<Text>();
    text->set_font(engine::Font::Builtin());
    text->set_fontSize(20);
    text->set_horizontalOverflow(engine::HorizontalWrapMode::Wrap);
    text->set_verticalOverflow(engine::VerticalWrapMode::Overflow);
    text->rectTransform()->set_sizeDelta({60, 100});
    component = object->AddComponent<NonBreakingSpaceText>();
    text->RegisterDirtyVerticesCallback([this] { ++notices; });
  }
  int Set(std::u16string value) {
    notices = 0;
    text->set_text(std::move(value));
    return notices;
  }

  engine::Engine engine;
  engine::GameObject* object = nullptr;
  Text* text = nullptr;
  NonBreakingSpaceText* component = nullptr;
  int notices = 0;
};

TEST_F(NonBreakingSpaceTextTest, SpacesOfAWrappedTextNoLongerBreak) {
  EXPECT_EQ(Set(u"abc def ghi"), 2);
  EXPECT_EQ(text->text16(), u"abc\u00A0def\u00A0ghi");
  engine.Step(0.02f);
  // Eleven units at 60 wide: cut where the line is full (6 + 5), not at the spaces (3 lines).
  EXPECT_EQ(text->cachedTextGenerator().lineCount(), 2);
  EXPECT_EQ(NonBreakingSpaceText::no_breaking_space, u"\u00A0");
}

TEST_F(NonBreakingSpaceTextTest, OnlyU0020IsReplaced) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    int notices;  // 1: no second pass
  } cases[] = {
      {u"a b c", u"a\u00A0b\u00A0c", 2},
      {u"a\tb\nc\u3000d\u00A0e", u"a\tb\nc\u3000d\u00A0e", 1},
      {u"  x ", u"\u00A0\u00A0x\u00A0", 2},
      {u"word", u"word", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::Utf16ToUtf8(c.in));
    EXPECT_EQ(Set(c.in), c.notices);
    EXPECT_EQ(text->text16(), c.out);
  }
  EXPECT_EQ(Set(u"word"), 0) << "an unchanged text is no change";
}

TEST_F(NonBreakingSpaceTextTest, DestroyedAloneItStopsListening) {
  engine::DestroyImmediate(component);
  Set(u"a b");
  EXPECT_EQ(text->text16(), u"a b");
}

TEST_F(NonBreakingSpaceTextTest, TextWidgetGoneOrReplacedBeforeDestruction) {
  engine::DestroyImmediate(text);
  component->OnTextChange();  // no widget: nothing
  // A new widget whose first listener has the id the component had on the old one.
  Text* replacement = object->AddComponent<Text>();
  ASSERT_NE(replacement, nullptr);
  int told = 0;
  replacement->RegisterDirtyVerticesCallback([&told] { ++told; });
  engine::DestroyImmediate(component);
  replacement->set_text("x y");
  EXPECT_EQ(told, 1) << "a stranger's listener stays";
  EXPECT_EQ(replacement->text16(), u"x y") << "the new widget was never listened to";

  // No widget at all, and the whole object destroyed with both.
  engine::GameObject* bare = engine::CreateGameObject("Bare");
  bare->AddComponent<NonBreakingSpaceText>()->OnTextChange();
  engine::DestroyImmediate(bare);
  engine::DestroyImmediate(object);
  engine.Step(0.02f);
}

}  // namespace
}  // namespace AppFramework
