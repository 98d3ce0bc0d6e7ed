#include "platform/engine/ui/text_generator.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/base/color_utility.h"
#include "platform/engine/base/utf16.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

// Size 20: every unit 10 wide, lines 20 high. A 100 x 60 rectangle with its pivot at the
// lower left, so positions read as distances from that corner.
TextGenerationSettings Settings(Font* font, float width = 100, float height = 60) {
  TextGenerationSettings s;
  s.font = font;
  s.fontSize = 20;
  s.generationExtents = {width, height};
  s.pivot = {0, 0};
  return s;
}

// The top-left corner of unit i.
Vector2 TopLeft(const TextGenerator& g, size_t i) {
  const auto& v = g.verts()[4 * i];
  return {v.position.x, v.position.y};
}

TEST(TextGenerator, FourVerticesPerUnitInCornerOrderThenFourTrailing) {
  TextGenerator g;
  ASSERT_TRUE(g.Populate(u"ab", Settings(Font::Builtin())));
  ASSERT_EQ(g.vertexCount(), 12);
  const auto& v = g.verts();
  // b: top-left, top-right, bottom-right, bottom-left.
  EXPECT_EQ(v[4].position, Vector3(10, 60));
  EXPECT_EQ(v[5].position, Vector3(20, 60));
  EXPECT_EQ(v[6].position, Vector3(20, 40));
  EXPECT_EQ(v[7].position, Vector3(10, 40));
  // The trailing quad: zero wide at the pen.
  EXPECT_EQ(v[8].position.x, 20);
  EXPECT_EQ(v[10].position.x, 20);
  EXPECT_EQ(v[8].color.a, 0);
  EXPECT_EQ(v[0].color, Color32(255, 255, 255, 255));
  EXPECT_FALSE(g.Populate(u"ab", Settings(nullptr)));
  EXPECT_TRUE(g.verts().empty());
}

TEST(TextGenerator, WrapsAtSpacesAndLineFeedsButNeverAtNoBreakSpace) {
  struct Case {
    std::u16string text;
    std::vector<std::pair<size_t, Vector2>> corners;  // unit -> top-left
  } cases[] = {
      // "aaaa bbbbbb": b's would end at 110 > 100, so the word moves; the space hangs.
      {u"aaaa bbbbbb", {{4, {40, 60}}, {5, {0, 40}}, {10, {50, 40}}}},
      // The same with U+00A0: no break opportunity, so the line breaks right before the unit
      // that does not fit.
      {u"aaaa\u00A0bbbbbb", {{9, {90, 60}}, {10, {0, 40}}}},
      // Line feed: ends its line, zero wide; CR takes no room and breaks nothing.
      {u"ab\ncd", {{2, {20, 60}}, {3, {0, 40}}}},
      {u"ab\r\ncd", {{2, {20, 60}}, {3, {20, 60}}, {4, {0, 40}}}},
      // A word longer than the line is cut where it overflows.
      {u"cccccccccccc", {{9, {90, 60}}, {10, {0, 40}}, {11, {10, 40}}}},
      // Exactly full: no wrap.
      {u"dddddddddd", {{9, {90, 60}}}},
  };
  TextGenerator g;
  for (const Case& c : cases) {
    g.Populate(c.text, Settings(Font::Builtin()));
    for (auto [unit, corner] : c.corners)
      EXPECT_EQ(TopLeft(g, unit), corner) << Utf16ToUtf8(c.text) << " unit " << unit;
  }
}

TEST(TextGenerator, TruncationDropsWholeTrailingUnits) {
  TextGenerator g;
  // Three lines of which two fit in 45: the third line's units are not in the list.
  ASSERT_TRUE(g.Populate(u"aa\nbb\ncc", Settings(Font::Builtin(), 100, 45)));
  EXPECT_EQ(g.lineCount(), 2);
  EXPECT_EQ(g.characterCountVisible(), 6);
  EXPECT_EQ(g.vertexCount(), 4 * 6 + 4);
  TextGenerationSettings s = Settings(Font::Builtin(), 100, 45);
  s.verticalOverflow = VerticalWrapMode::Overflow;
  g.Populate(u"aa\nbb\ncc", s);
  EXPECT_EQ(g.vertexCount(), 4 * 8 + 4);
  // Not even one line fits: only the trailing quad.
  g.Populate(u"aa", Settings(Font::Builtin(), 100, 10));
  EXPECT_EQ(g.vertexCount(), 4);
}

TEST(TextGenerator, AlignmentPivotAndScale) {
  TextGenerator g;
  TextGenerationSettings s = Settings(Font::Builtin());
  s.pivot = {0.5f, 0.5f};
  s.textAnchor = TextAnchor::MiddleCenter;
  g.Populate(u"ab", s);
  // Centred: the line of 20 from -10 to 10, the block of 20 from 10 to -10.
  EXPECT_EQ(TopLeft(g, 0), Vector2(-10, 10));
  s.textAnchor = TextAnchor::LowerRight;
  g.Populate(u"ab", s);
  EXPECT_EQ(TopLeft(g, 0), Vector2(30, -10));
  // Trailing spaces do not count for the alignment.
  g.Populate(u"ab  ", s);
  EXPECT_EQ(TopLeft(g, 0), Vector2(30, -10));
  s.scaleFactor = 2;  // everything in generator units, twice the local ones
  g.Populate(u"ab", s);
  EXPECT_EQ(TopLeft(g, 0), Vector2(60, -20));
}

TEST(TextGenerator, PreferredWidthAndFontOverrides) {
  TextGenerator g;
  Font font("Narrow");
  TextGenerationSettings s = Settings(&font, 0, 0);
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(g.GetPreferredWidth(u"\u00A0", s), 10);
  EXPECT_EQ(g.GetPreferredWidth(u"abc\nde  ", s), 30);
  font.SetAdvance(0x00A0, 0);  // a font whose no-break space has no width
  EXPECT_EQ(g.GetPreferredWidth(u"\u00A0", s), 0);
  font.SetAdvance(u'W', 1.0f);
  font.SetAdvance(u'x', -5);  // refused: counts as 0
  EXPECT_EQ(g.GetPreferredWidth(u"Wx", s), 20);
}

TEST(TextGenerator, RichTextHidesMaterialMarkupOnly) {
  TextGenerator g;
  std::u16string text = u"<material=underline>ab</material><b>";
  g.Populate(text, Settings(Font::Builtin(), 1000, 60));
  ASSERT_EQ(g.vertexCount(), int(4 * text.size() + 4));
  EXPECT_EQ(TopLeft(g, 20), Vector2(0, 60));   // a: right after the hidden opening tag
  EXPECT_EQ(TopLeft(g, 21), Vector2(10, 60));  // b
  EXPECT_EQ(TopLeft(g, 33), Vector2(20, 60));  // "<b>" is plain text
  EXPECT_EQ(g.verts()[0].color.a, 0);
  TextGenerationSettings plain = Settings(Font::Builtin(), 1000, 60);
  plain.richText = false;
  g.Populate(text, plain);
  EXPECT_EQ(TopLeft(g, 20), Vector2(200, 60));
}

TEST(Utf16, ConvertsAndReplacesIllFormedParts) {
  EXPECT_EQ(Utf8ToUtf16("a\xC2\xA0\xF0\x9F\x98\x80"), std::u16string(u"a\u00A0\U0001F600"));
  EXPECT_EQ(Utf16ToUtf8(u"a\u00A0\U0001F600"), "a\xC2\xA0\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), std::u16string(u"a\uFFFD"));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(ColorUtility, HtmlColours) {
  struct Case {
    const char* text;
    bool ok;
    Color32 colour;
  } cases[] = {
      {"#ff0000", true, {255, 0, 0, 255}},   {"#F00", true, {255, 0, 0, 255}},
      {"#f008", true, {255, 0, 0, 136}},     {"#11223344", true, {0x11, 0x22, 0x33, 0x44}},
      {"red", true, {255, 0, 0, 255}},       {"ReD", true, {255, 0, 0, 255}},
      {"lime", true, {0, 255, 0, 255}},      {"#12345", false, {}},
      {"#gg0000", false, {}},                {"ff0000", false, {}},
      {"", false, {}},                       {"#", false, {}},
  };
  for (const Case& c : cases) {
    Color out(0.25f, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(ColorUtility::TryParseHtmlString(c.text, out), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(Color32::From(out), c.colour) << c.text;
    else EXPECT_EQ(out, Color(0.25f, 0.25f, 0.25f, 0.25f)) << c.text;
  }
}

TEST(UiText, MeshHoldsTheGlyphQuadsAndTheRendererDrawsBoxes) {
  Engine engine;
  Screen::ResetToDefaults();
  auto* text = CreateGameObject("T")->AddComponent<ui::Text>();
  text->set_text("ab");
  engine.Step(0.02f);
  EXPECT_TRUE(text->mesh().vertices.empty());  // no font: no mesh
  text->set_font(Font::Builtin());
  text->set_fontSize(20);
  text->set_color(Color::Red());
  EXPECT_TRUE(text->disableFontTextureRebuiltCallback() == false);
  engine.Step(0.02f);
  ASSERT_EQ(text->mesh().vertices.size(), 8u);  // two quads, no trailing vertices
  // 100 x 100 rectangle, pivot at the centre, upper left: a at x -50..-40, y 50..30.
  EXPECT_EQ(text->mesh().vertices[0].position, Vector3(-50, 50));
  EXPECT_EQ(text->text(), "ab");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 20);
  Image frame;
  RenderScene(engine, frame);
  // Inside a's box (screen centre - 45, + 40) it is red.
  int x = Screen::width() / 2 - 45, y = Screen::height() / 2 + 40;
  size_t i = (size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 4;
  EXPECT_EQ(frame.rgba[i], 255);
  EXPECT_EQ(frame.rgba[i + 1], 0);
}

}  // namespace
}  // namespace engine
