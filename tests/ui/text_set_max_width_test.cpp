// TextSetMaxWidth on a text that sizes its width to its content: the cap against narrower,
// wider and equal widths, no cap, measuring once per enabling, and missing companions.
#include "ui/text_set_max_width.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/builtin_components.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/layout.h"
#include "platform/engine/ui/ui.h"
#include "ui/non_breaking_space_text.h"
#include "ui/replace_emoji.h"
#include "ui/ui_classes.h"

namespace AppFramework {
namespace {

using engine::ui::ContentSizeFitter;
using engine::ui::LayoutElement;
using engine::ui::Text;

// `units` units of words of four letters ("aaaa aaaa aa"): 10 local units each on the
// built-in font at size 20.
std::u16string Words(int units) {
  std::u16string s;
  for (int i = 0; i < units; ++i) s += (i % 5 == 4 && i + 1 < units) ? u' ' : u'a';
  return s;
}

class TextSetMaxWidthTest : public ::testing::Test {
 protected:
  // A wrapping text whose fitter sizes its width from the preferred width, laid out by one
  // frame; then the cap is added (it starts and measures in the next frame).
  void Make(int units, float maxwidth) {
    engine::GameObject* object = engine::CreateGameObject("Label");
    text = object->AddComponent<Text>();
    text->set_font(engine::Font::Builtin());
    text->set_fontSize(20);
    text->set_horizontalOverflow(engine::HorizontalWrapMode::Wrap);
    text->set_verticalOverflow(engine::VerticalWrapMode::Overflow);
    text->set_text(Words(units));
    element = object->AddComponent<LayoutElement>();
    object->AddComponent<ContentSizeFitter>()->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    engine.Step(0.02f);
    cap = object->AddComponent<TextSetMaxWidth>();
    cap->maxwidth = maxwidth;
    engine.Step(0.02f);
  }
  float Width() const { return text->rectTransform()->rect().width; }
  int Lines() const { return text->cachedTextGenerator().lineCount(); }

  engine::Engine engine;
  Text* text = nullptr;
  LayoutElement* element = nullptr;
  TextSetMaxWidth* cap = nullptr;
};

TEST_F(TextSetMaxWidthTest, OnlyAWiderTextIsCappedAndWraps) {
  struct Case {
    int units;
    bool capped;
    float width;
    int lines;
  } cases[] = {
      {20, false, 200, 1},
      {50, true, 300, 2},
      {30, false, 300, 1},  // exactly the cap: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    Make(c.units, 300);
    EXPECT_EQ(element->enabled(), c.capped);
    EXPECT_FLOAT_EQ(element->preferredWidth(), 300);
    EXPECT_FLOAT_EQ(Width(), c.width);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_FALSE(cap->enabled());
  }
}

TEST_F(TextSetMaxWidthTest, NoCapMeasuresNothing) {
  Make(50, 0);
  engine.Run(3, 0.02f);
  EXPECT_FALSE(element->enabled());
  EXPECT_FLOAT_EQ(element->preferredWidth(), -1);
  EXPECT_FLOAT_EQ(Width(), 500);
  EXPECT_FALSE(cap->enabled());
}

TEST_F(TextSetMaxWidthTest, MeasuresOncePerEnabling) {
  Make(20, 300);
  text->set_text(Words(50));
  engine.Step(0.02f);
  EXPECT_FALSE(element->enabled()) << "not measured again while switched off";
  EXPECT_FLOAT_EQ(Width(), 500);

  cap->set_enabled(true);
  engine.Step(0.02f);
  EXPECT_TRUE(element->enabled());
  EXPECT_FLOAT_EQ(Width(), 300);
  EXPECT_FALSE(cap->enabled());

  // Measured again while capped: the text is still wider, so the cap stays.
  cap->set_enabled(true);
  engine.Step(0.02f);
  EXPECT_TRUE(element->enabled());
  EXPECT_FLOAT_EQ(Width(), 300);
  EXPECT_EQ(Lines(), 2);

  // The text shrank under the cap: measuring again lifts it.
  text->set_text(Words(10));
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(Width(), 300);
  cap->set_enabled(true);
  engine.Step(0.02f);
  EXPECT_FALSE(element->enabled());
  EXPECT_FLOAT_EQ(Width(), 100);
}

TEST_F(TextSetMaxWidthTest, MissingCompanionsDoNothing) {
  // No rectangle, layout element or fitter at all.
  engine::GameObject* bare = engine::CreateGameObject("Bare");
  auto* alone = bare->AddComponent<TextSetMaxWidth>();
  alone->maxwidth = 300;
  // A layout element destroyed after the cap woke, and a rectangle without a layout element.
  Make(50, 300);
  engine::DestroyImmediate(element);
  engine::GameObject* rect_only = engine::CreateGameObject("RectOnly");
  rect_only->AddComponent<engine::RectTransform>()->set_sizeDelta({500, 20});
  auto* no_element = rect_only->AddComponent<TextSetMaxWidth>();
  no_element->maxwidth = 300;
  cap->set_enabled(true);
  engine.Run(2, 0.02f);
  EXPECT_FALSE(alone->enabled());
  EXPECT_FALSE(cap->enabled());
  EXPECT_FALSE(no_element->enabled());
  EXPECT_FLOAT_EQ(Width(), 500);
  // Destroying the companions and then the object after all this is quiet too.
  engine::DestroyImmediate(text->gameObject());
  engine.Step(0.02f);
}

// Built from a scene file, the cap measures in the first frame, before any layout pass: the
// width it reads is the one the scene stored (as the scene's editor laid it out).
TEST_F(TextSetMaxWidthTest, SceneFilesNameTheHelpersAndTheirCompanions) {
  engine::ComponentRegistry registry;
  engine::RegisterUiComponents(registry);
  registry.RegisterDescribed(UiClasses());
  auto scene = nlohmann::json::parse(R"({"objects": [
    {"name": "Label", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [500, 20]}},
      {"type": "Text", "fields": {"text": "aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa", "font": "Arial", "fontSize": 20}},
      {"type": "LayoutElement"},
      {"type": "ContentSizeFitter", "fields": {"horizontalFit": 1}},
      {"type": "TextSetMaxWidth", "fields": {"maxwidth": 300}},
      {"type": "NonBreakingSpaceText"}]},
    {"name": "Input", "components": [
      {"type": "InputField", "fields": {"textComponent": {"ref": "/Input/Shown"}, "characterLimit": 8}},
      {"type": "replaceEmoji"}],
     "children": [{"name": "Shown", "components": [{"type": "Text"}]}]}]})");
  auto objects = engine::SceneReader(registry).Build(scene, "helpers.json");
  ASSERT_EQ(objects.size(), 2u);
  engine.Step(0.02f);
  auto* label = objects[0]->GetComponent<Text>();
  EXPECT_TRUE(objects[0]->GetComponent<LayoutElement>()->enabled());
  EXPECT_FLOAT_EQ(label->rectTransform()->rect().width, 300);
  EXPECT_EQ(label->text16().find(u' '), std::u16string::npos);

  auto* field = objects[1]->GetComponent<engine::ui::InputField>();
  field->set_text(u"\u2B50hello world");
  EXPECT_EQ(field->text16(), u"hello w");
  EXPECT_EQ(objects[1]->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->text16(), u"hello w");

  EXPECT_NE(registry.Find("TextSetMaxWidth"), nullptr);
  EXPECT_NE(registry.Find("NonBreakingSpaceText"), nullptr);
  EXPECT_NE(registry.Find("replaceEmoji"), nullptr);
}

}  // namespace
}  // namespace AppFramework
