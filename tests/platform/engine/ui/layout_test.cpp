// The layout stand-in: a fitted rectangle between stretched anchors, the layout element's
// override, the height of a text wrapped at the fitted width; the input field's limit.
#include "platform/engine/ui/layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

using ui::ContentSizeFitter;

TEST(Layout, FitterSizesFromTheLayoutElementOrTheText) {
  Engine engine;
  GameObject* parent = CreateGameObject("Panel");
  parent->AddComponent<RectTransform>()->set_sizeDelta({400, 400});
  GameObject* object = CreateGameObject("Label", parent);
  auto* text = object->AddComponent<ui::Text>();
  text->set_font(Font::Builtin());
  text->set_fontSize(20);
  text->set_verticalOverflow(VerticalWrapMode::Overflow);
  text->set_text("aaaa aaaa aaaa");  // 140 wide on one line
  RectTransform* rect = text->rectTransform();
  rect->set_anchorMin({0.25f, 0.5f});
  rect->set_anchorMax({0.75f, 0.5f});  // the anchors span 200
  auto* element = object->AddComponent<ui::LayoutElement>();
  auto* fitter = object->AddComponent<ContentSizeFitter>();
  fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(rect->rect().width, 140);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, -60);
  EXPECT_FLOAT_EQ(rect->rect().height, 20);

  element->set_preferredWidth(80);  // wraps into three lines at the new width
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(rect->rect().width, 80);
  EXPECT_FLOAT_EQ(rect->rect().height, 60);
  EXPECT_EQ(text->cachedTextGenerator().lineCount(), 3);

  element->set_enabled(false);
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(rect->rect().width, 140);
  element->set_enabled(true);
  element->set_preferredWidth(std::numeric_limits<float>::quiet_NaN());  // unset
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(element->preferredWidth(), -1);
  EXPECT_FLOAT_EQ(rect->rect().width, 140);

  text->set_text("aa");
  engine.Step(0.02f);
  EXPECT_FLOAT_EQ(rect->rect().width, 20);
}

TEST(InputField, CharacterLimitAndUnchangedTexts) {
  Engine engine;
  auto* field = CreateGameObject("Input")->AddComponent<ui::InputField>();
  std::vector<std::string> events;
  field->onValueChanged.AddListener([&events](const std::string& v) { events.push_back(v); });
  field->set_characterLimit(3);
  field->set_text(u"ab\U0001F600");  // a cut at 3 would split the pair
  EXPECT_EQ(field->text16(), u"ab");
  field->set_text(u"abX");
  field->set_text(u"abXY");  // the same text once cut: no event
  EXPECT_EQ(events, (std::vector<std::string>{"ab", "abX"}));
  field->set_characterLimit(1);
  EXPECT_EQ(field->text(), "a");
  field->set_characterLimit(-5);  // no limit
  field->set_text("long enough");
  EXPECT_EQ(field->text(), "long enough");
  EXPECT_EQ(events.size(), 4u);
}

}  // namespace
}  // namespace engine
