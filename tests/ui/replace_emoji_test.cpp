// replaceEmoji on a text input field: what the filter removes and keeps, the events a change
// costs, a pasted run of emoji, lone surrogates, and a missing or destroyed field.
#include "ui/replace_emoji.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/base/utf16.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/ui.h"

namespace AppFramework {
namespace {

using engine::ui::InputField;

class ReplaceEmojiTest : public ::testing::Test {
 protected:
  // A field showing its text in a child's Text, the filter started by one frame, and a
  // listener of our own (after the filter's) that records every value-changed event.
  void SetUp() override {
    object = engine::CreateGameObject("Input");
    field = object->AddComponent<InputField>();
    label = engine::CreateGameObject("Text", object)->AddComponent<engine::ui::Text>();
    field->textComponent = label;
    filter = object->AddComponent<replaceEmoji>();
    engine.Step(0.02f);
    field->onValueChanged.AddListener([this](const std::string& value) { events.push_back(value); });
  }
  void Set(const std::u16string& value) {
    events.clear();
    field->set_text(value);
  }

  engine::Engine engine;
  engine::GameObject* object = nullptr;
  InputField* field = nullptr;
  engine::ui::Text* label = nullptr;
  replaceEmoji* filter = nullptr;
  std::vector<std::string> events;
};

TEST_F(ReplaceEmojiTest, RemovesSurrogatesAndTheSymbolRange) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"ab\U0001F600", u"ab"},                       // outside the BMP: both halves
      {u"\u2764\uFE0F", u"\uFE0F"},                   // the selector lies outside the range
      {u"x\u2600\u2B55y", u"xy"},                     // both ends of the range
      {u"\u2B56\u25A0\u25FF", u"\u2B56\u25A0\u25FF"}, // just outside it: kept, one event
      {std::u16string(u"a") + char16_t(0xD800) + u"b", u"ab"},  // lone high surrogate
      {std::u16string(u"c") + char16_t(0xDC00), u"c"},          // lone low surrogate
      {u"plain text", u"plain text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::Utf16ToUtf8(c.in));
    Set(c.in);
    EXPECT_EQ(field->text16(), c.out);
    EXPECT_EQ(label->text16(), c.out);
    EXPECT_EQ(events.size(), c.in == c.out ? 1u : 2u);
    field->set_text(std::u16string());
  }
}

TEST_F(ReplaceEmojiTest, APasteIsCleanedInOnePassWithOneMoreEvent) {
  Set(u"hi\U0001F600\U0001F602\u2764\uFE0F\u2B50\u2600!");
  EXPECT_EQ(field->text16(), u"hi\uFE0F!");
  // The filter's own change is raised (nested, so our listener hears it first), then the paste.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], engine::Utf16ToUtf8(u"hi\uFE0F!"));
  EXPECT_EQ(events[1], engine::Utf16ToUtf8(u"hi\U0001F600\U0001F602\u2764\uFE0F\u2B50\u2600!"));
}

TEST_F(ReplaceEmojiTest, MissingOrDestroyedFieldIsQuiet) {
  // Destroyed alone, the filter no longer listens to the field that stays.
  engine::DestroyImmediate(filter);
  Set(u"ok\U0001F600");
  EXPECT_EQ(field->text16(), u"ok\U0001F600");
  EXPECT_EQ(events.size(), 1u);

  // No field on the object, and a field destroyed before its filter.
  engine::GameObject* bare = engine::CreateGameObject("Bare");
  auto* without = bare->AddComponent<replaceEmoji>();
  engine::GameObject* other = engine::CreateGameObject("Other");
  other->AddComponent<InputField>();
  auto* orphan = other->AddComponent<replaceEmoji>();
  engine.Step(0.02f);
  EXPECT_FALSE(without->inputField);
  engine::DestroyImmediate(other->GetComponent<InputField>());
  orphan->FilterEmoji("");
  without->FilterEmoji("");
  engine::DestroyImmediate(other);
  engine::DestroyImmediate(bare);
  engine.Step(0.02f);
}

}  // namespace
}  // namespace AppFramework
