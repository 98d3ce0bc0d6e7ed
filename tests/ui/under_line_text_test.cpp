#include "ui/under_line_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/base/layers.h"
#include "platform/engine/base/utf16.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/font.h"
#include "ui/inline_icon.h"

namespace AppFramework {
namespace {

using engine::Color;
using engine::HorizontalWrapMode;
using engine::Vector2;

const std::u16string U = u"<material=underline>";
const std::u16string C = u"</material>";

// Font size 20 on the built-in font: every unit (U+00A0 too) 10 wide, lines 20 high. The
// rectangle is centred on its pivot, so with the upper-left alignment unit i of line j has
// its top-left corner at (-W/2 + 10 i, H/2 - 20 j) and the pivot term of the records is 0.
class UnderLineTextTest : public ::testing::Test {
 protected:
  UnderLineText* Make(std::u16string text, Vector2 size = {100, 60},
                      HorizontalWrapMode wrap = HorizontalWrapMode::Overflow, engine::GameObject* parent = nullptr) {
    engine::GameObject* object = engine::CreateGameObject("Label", parent);
    auto* t = object->AddComponent<UnderLineText>();
    t->set_font(engine::Font::Builtin());
    t->set_fontSize(20);
    t->set_horizontalOverflow(wrap);
    t->rectTransform()->set_sizeDelta(size);
    t->set_text(std::move(text));
    engine.Step(0.02f);  // the rebuild queue builds the mesh
    return t;
  }
  static void ExpectRecord(const InlineIconSpan& r, Vector2 position, Vector2 size, const char* what) {
    EXPECT_FLOAT_EQ(r.position.x, position.x) << what;
    EXPECT_FLOAT_EQ(r.position.y, position.y) << what;
    EXPECT_FLOAT_EQ(r.size.x, size.x) << what;
    EXPECT_FLOAT_EQ(r.size.y, size.y) << what;
  }
  std::vector<engine::ui::Image*> Images(UnderLineText* t) {
    std::vector<engine::ui::Image*> out;
    for (auto* image : t->gameObject()->GetComponentsInChildren<engine::ui::Image>(true)) out.push_back(image);
    return out;
  }

  engine::Engine engine;
};

TEST_F(UnderLineTextTest, IconTagsBecomeReservedRoomWithHandComputedRecords) {
  struct Case {
    const char16_t* text;
    int vertex_index, vertex_count;
    Vector2 position, size, offset;
  } cases[] = {
      // Tag at index 2: one space (10 / 10); top-left (-30, 30) + (5, 5).
      {u"ab<icon name=coin/>cd", 8, 4, {-25, 35}, {10, 10}, {0, 0}},
      {u"ab<icon name=coin x=3 y=-2/>cd", 8, 4, {-25, 35}, {10, 10}, {3, -2}},
      // w 2, h 0.5: 20 x 5, centred a quarter of the font size (5) above the corner.
      {u"ab<icon name=coin w=2 h=0.5/>", 8, 8, {-20, 35}, {20, 5}, {0, 0}},
      // w 0 at the start: no room, placed at the next unit's corner.
      {u"<icon name=coin w=0/>ab", 0, 0, {-50, 35}, {0, 10}, {0, 0}},
      // w 1.5: 15 wide, two spaces.
      {u"a<icon name=coin w=1.5/>", 4, 8, {-32.5f, 35}, {15, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::string what = engine::Utf16ToUtf8(c.text);
    UnderLineText* t = Make(c.text);
    ASSERT_EQ(t->icons.size(), 1u) << what;
    const InlineIconSpan& r = t->icons[0];
    EXPECT_EQ(r.name, std::u16string(u"coin"));
    EXPECT_EQ(r.vertexIndex, c.vertex_index) << what;
    EXPECT_EQ(r.vertexCount, c.vertex_count) << what;
    ExpectRecord(r, c.position, c.size, what.c_str());
    EXPECT_EQ(r.color, Color(1, 1, 1, 1));
    EXPECT_TRUE(t->iconsDirty);
    // The mesh: the glyph quads of the replaced text (tag gone, spaces in), no trailing quad.
    size_t units = std::u16string_view(c.text).find(u'<');
    size_t after = std::u16string_view(c.text).size() - std::u16string_view(c.text).find(u"/>") - 2;
    EXPECT_EQ(t->mesh().vertices.size(), 4 * (units + size_t(c.vertex_count / 4) + after)) << what;

    engine.Step(0.02f);  // the images
    auto images = Images(t);
    ASSERT_EQ(images.size(), 1u);
    auto* rect = images[0]->rectTransform();
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, c.position.x + c.offset.x) << what;
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, c.position.y + c.offset.y) << what;
    EXPECT_EQ(rect->sizeDelta(), c.size);
    EXPECT_EQ(images[0]->color(), Color::White());
    EXPECT_EQ(images[0]->sprite(), nullptr);
    EXPECT_FALSE(images[0]->raycastTarget());
    EXPECT_EQ(images[0]->gameObject()->layer(), engine::LayerMask::NameToLayer("UI"));
    EXPECT_EQ(images[0]->transform()->parent(), t->transform());
    engine::DestroyImmediate(t->gameObject());
  }
}

TEST_F(UnderLineTextTest, AnIconPastTheRightEdgeStartsTheNextLine) {
  // Seven units end at 20; the first icon's room ends at 40, the second's would end at 60 >
  // 50: "\r\n" goes in before the second icon's room, which moves to the second line.
  UnderLineText* t = Make(u"aaaaaaa<icon name=a w=2/><icon name=b w=2/>x");
  ASSERT_EQ(t->icons.size(), 2u);
  EXPECT_EQ(t->icons[0].vertexIndex, 28);
  EXPECT_EQ(t->icons[1].vertexIndex, 44);  // 36 + 8
  ExpectRecord(t->icons[0], {30, 35}, {20, 10}, "first icon");
  ExpectRecord(t->icons[1], {-40, 15}, {20, 10}, "second icon");
  // 7 + 2 + CR LF + 2 + 1 units.
  EXPECT_EQ(t->mesh().vertices.size(), 4u * 14);
}

TEST_F(UnderLineTextTest, UnderlineBarsPerLineRun) {
  // Wrapped at 100: "aaaa bbbb " on the first line, "cccc" on the second; the tags take no
  // room. Bars: the first line's run from -50 to 50 under its bottom 10, the second from -50
  // to -10 under -10; each 1 thick and centred half a thickness below.
  UnderLineText* t = Make(U + u"aaaa bbbb cccc" + C, {100, 60}, HorizontalWrapMode::Wrap);
  ASSERT_EQ(t->icons.size(), 2u);
  ExpectRecord(t->icons[0], {0, 9.5f}, {100, 1}, "line 1");
  ExpectRecord(t->icons[1], {-30, -10.5f}, {40, 1}, "line 2");
  EXPECT_FALSE(t->icons[0].name.has_value());
  engine::DestroyImmediate(t->gameObject());

  // Three lines, three bars in line order; colour from c, alpha from a, offsets from x, y.
  t = Make(u"<material=underline c=#ff0000 a=0.5 h=2 x=1 y=-1>aaaa bbbb cccc dddd eeee" + C, {100, 60},
           HorizontalWrapMode::Wrap);
  ASSERT_EQ(t->icons.size(), 3u);
  ExpectRecord(t->icons[0], {0, 9}, {100, 2}, "3 lines, line 1");
  ExpectRecord(t->icons[1], {0, -11}, {100, 2}, "3 lines, line 2");
  ExpectRecord(t->icons[2], {-30, -31}, {40, 2}, "3 lines, line 3");
  EXPECT_EQ(t->icons[2].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(t->icons[2].offsetX, 1);
  EXPECT_EQ(t->icons[2].offsetY, -1);
  engine.Step(0.02f);
  auto images = Images(t);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[2]->rectTransform()->anchoredPosition(), Vector2(-29, -32));
  EXPECT_EQ(images[2]->color(), Color(1, 0, 0, 0.5f));
  engine::DestroyImmediate(t->gameObject());

  // The span's last unit wraps alone: a bar for the first line and one for that unit.
  t = Make(U + u"aaaaaaaaaab" + C, {100, 60}, HorizontalWrapMode::Wrap);
  ASSERT_EQ(t->icons.size(), 2u);
  ExpectRecord(t->icons[0], {0, 9.5f}, {100, 1}, "last unit alone, line 1");
  ExpectRecord(t->icons[1], {-45, -10.5f}, {10, 1}, "last unit alone, line 2");
  engine::DestroyImmediate(t->gameObject());

  // One unit: one bar as wide as the unit.
  t = Make(U + u"a" + C);
  ASSERT_EQ(t->icons.size(), 1u);
  ExpectRecord(t->icons[0], {-45, 9.5f}, {10, 1}, "one unit");
}

TEST_F(UnderLineTextTest, IconsComeFirstAndUnderlinesCoverTheirRoom) {
  UnderLineText* t = Make(U + u"a<icon name=coin/>b" + C);
  ASSERT_EQ(t->icons.size(), 2u);
  EXPECT_TRUE(t->icons[0].name.has_value());
  EXPECT_FALSE(t->icons[1].name.has_value());
  // a, the space, b: 30 wide from -50.
  ExpectRecord(t->icons[1], {-35, 9.5f}, {30, 1}, "bar over the icon's room");
}

TEST_F(UnderLineTextTest, TruncatedTextDropsIconsWhoseRoomWasCut) {
  // One line fits; the icon's space does not fit on it and goes to the cut second line.
  UnderLineText* t = Make(u"aaaaaaaaaa<icon name=x/>", {100, 20}, HorizontalWrapMode::Wrap);
  EXPECT_TRUE(t->icons.empty());
  EXPECT_EQ(t->mesh().vertices.size(), 40u);
}

TEST_F(UnderLineTextTest, ImagesAreReplacedAfterEveryBuild) {
  UnderLineText* t = Make(u"plain");
  // An image placed under the text in the screen's design goes too.
  engine::GameObject* designed = engine::CreateGameObject("Designed", t->gameObject());
  designed->AddComponent<engine::ui::Image>();
  engine::GameObject* inactive = engine::CreateGameObject("Hidden", t->gameObject());
  inactive->AddComponent<engine::ui::Image>();
  inactive->SetActive(false);
  engine::Handle<engine::GameObject> d(designed), h(inactive);
  engine.Step(0.02f);
  EXPECT_FALSE(d);
  EXPECT_FALSE(h);
  EXPECT_TRUE(t->icons.empty());
  EXPECT_FALSE(t->iconsDirty);

  t->set_text(u"<icon name=a/><icon name=b/>" + U + u"c" + C);
  engine.Step(0.02f);
  engine.Step(0.02f);
  ASSERT_EQ(t->transform()->childCount(), 3);
  engine::Handle<engine::GameObject> first(t->transform()->GetChild(0)->gameObject());
  // The images follow the records, in order.
  EXPECT_EQ(t->transform()->GetChild(2)->GetComponent<engine::RectTransform>()->sizeDelta().y, 1);
  t->set_text(u"");
  engine.Step(0.02f);
  engine.Step(0.02f);
  EXPECT_FALSE(first);
  EXPECT_EQ(t->transform()->childCount(), 0);
  EXPECT_TRUE(t->mesh().vertices.empty());
}

TEST_F(UnderLineTextTest, TheCleanUpNeverDestroysTheTextsOwnObject) {
  UnderLineText* t = Make(u"<icon name=a/>");
  // An image forced onto the text's own object (past the one-graphic rule).
  t->gameObject()->AddComponent(std::make_unique<engine::ui::Image>());
  engine::Handle<engine::GameObject> self(t->gameObject());
  engine.Step(0.02f);
  ASSERT_TRUE(self);
  EXPECT_EQ(t->transform()->childCount(), 1);
}

TEST_F(UnderLineTextTest, NoFontBuildsNothingAndTheNoticeFlagIsClearAfterBuilds) {
  engine::GameObject* object = engine::CreateGameObject("NoFont");
  auto* t = object->AddComponent<UnderLineText>();
  t->set_text(u"<icon name=a/>");
  engine.Step(0.02f);
  EXPECT_TRUE(t->icons.empty());
  EXPECT_FALSE(t->iconsDirty);
  EXPECT_FALSE(t->disableFontTextureRebuiltCallback());
  t->set_font(engine::Font::Builtin());
  engine.Step(0.02f);
  EXPECT_EQ(t->icons.size(), 1u);
  EXPECT_FALSE(t->disableFontTextureRebuiltCallback());
  // The alignment is read from the shared settings record.
  EXPECT_EQ(t->fontData, &t->Text::fontData());
}

TEST(UnderLineTextSpaces, BoundedForHostileWidths) {
  struct Case {
    float width, space;
    int32_t spaces;
  } cases[] = {
      {10, 10, 1},  {15, 10, 2},  {0, 10, 0},      {-20, 10, 0},  {10, 0, 1},  {0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 10, 0},      {std::numeric_limits<float>::infinity(), 10, 0},
      {1e30f, 10, UnderLineText::kMaxSpacesPerIcon},         {1e30f, 1e-30f, 0},  // infinite in 32 bits
      {10, std::numeric_limits<float>::quiet_NaN(), 0},      {10, -10, 0},
      // 14 / 2.8f is 5.00000009 in double precision but 5 in float: five spaces.
      {14, 2.8f, 5},  {14.000001f, 2.8f, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(UnderLineText::SpacesFor(c.width, c.space), c.spaces) << c.width << " / " << c.space;
}

TEST_F(UnderLineTextTest, IconSpacesAreCountedInThirtyTwoBitFloats) {
  // The no-break space 0.2 of the font size wide: at size 14 it is 2.8f, an icon with w=2 is
  // 14 wide, and 14 / 2.8f rounds to 5 in float (5.00000009 in double).
  engine::Font narrow("Narrow");
  narrow.SetAdvance(0x00A0, 0.2f);
  UnderLineText* t = Make(u"");
  t->set_font(&narrow);
  t->set_fontSize(14);
  t->set_text(u"a<icon name=coin w=2/>b");
  engine.Step(0.02f);
  ASSERT_EQ(t->icons.size(), 1u);
  EXPECT_EQ(t->icons[0].vertexCount, 4 * 5);
  EXPECT_EQ(t->mesh().vertices.size(), 4u * 7);  // a, five spaces, b
}

TEST_F(UnderLineTextTest, ScaleFactorAndPixelSnapOfTheCanvas) {
  // The records are in local units whatever the canvas's scale factor; the glyph quads too,
  // moved by the pixel snap of the alignment's reference point (upper left: (-50, 30)). The
  // rectangle's pivot sits at (540.3, 960.4) on the screen, so the snap moves it to whole
  // pixels: (490.3, 990.4) -> (490, 990) at scale 1, (440.3, 1020.4) -> (440, 1020) at 2.
  struct Case {
    float scale;
    bool snap;
    Vector2 d;
  } cases[] = {{1, false, {0, 0}}, {2, false, {0, 0}}, {1, true, {-0.3f, -0.4f}}, {2, true, {-0.15f, -0.2f}},
               {0.5f, false, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.snap ? " snapped" : ""));
    engine::GameObject* root = engine::CreateGameObject("Canvas");
    auto* canvas = root->AddComponent<engine::ui::Canvas>();
    canvas->set_scaleFactor(c.scale);
    canvas->set_pixelPerfect(c.snap);
    UnderLineText* t = Make(u"ab<icon name=coin/>" + U + u"cd" + C, {100, 60}, HorizontalWrapMode::Overflow, root);
    t->rectTransform()->set_anchoredPosition({0.3f, 0.4f});
    engine.Step(0.02f);
    ASSERT_EQ(t->pixelsPerUnit(), c.scale);
    ASSERT_EQ(t->icons.size(), 2u);
    EXPECT_EQ(t->icons[0].vertexIndex, 8);
    EXPECT_EQ(t->icons[0].vertexCount, 4);
    ExpectRecord(t->icons[0], {-25, 35}, {10, 10}, "icon");
    // "cd" follows a, b, the space and the 20 hidden units of the opening tag.
    ExpectRecord(t->icons[1], {-10, 9.5f}, {20, 1}, "underline");
    const auto& v = t->mesh().vertices;
    ASSERT_EQ(v.size(), 4u * (3 + 20 + 2 + 11));
    EXPECT_NEAR(v[0].position.x, -50 + c.d.x, 1e-4f);  // a's top-left
    EXPECT_NEAR(v[0].position.y, 30 + c.d.y, 1e-4f);
    EXPECT_NEAR(v[4 * 23 + 2].position.x, -10 + c.d.x, 1e-4f);  // c's bottom-right
    EXPECT_NEAR(v[4 * 23 + 2].position.y, 10 + c.d.y, 1e-4f);
    engine::DestroyImmediate(root);
  }
}

TEST_F(UnderLineTextTest, UnderlineBarsHangUnderTheLowestBottomOfTheirRun) {
  // Hand-made layouts whose units do not share one bottom (as glyphs of several sizes or
  // baselines would): each bar's upper edge lies on the lowest bottom of its run, the first
  // unit's bottom-left and the last unit's bottom-right corner included. Half the font size
  // (10) tells lines apart. Units are 10 wide from x 0; no canvas, pivot term 0.
  struct Unit {
    float bottom_left, bottom_right, top;
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;
    std::vector<std::pair<float, float>> bars;  // per line: centre y, width
  } cases[] = {
      {"lowest in the middle", {{-20, -20, 0}, {-23, -23, 0}, {-21, -21, 0}}, {{-24, 30}}},
      {"lowest at the end", {{-20, -20, 0}, {-21, -21, 0}, {-26, -26, 0}}, {{-27, 30}}},
      {"lowest at the first corner", {{-25, -22, 0}, {-21, -21, 0}}, {{-26, 20}}},
      {"two lines", {{-20, -20, 0}, {-22, -22, 0}, {-60, -60, -40}, {-63, -63, -40}}, {{-23, 20}, {-64, 20}}},
      {"last unit alone", {{-20, -20, 0}, {-24, -24, 0}, {-61, -61, -40}}, {{-25, 20}, {-62, 10}}},
  };
  UnderLineText* t = Make(u"x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<engine::ui::UIVertex> verts;
    float x = 0, line_top = 0;
    for (const Unit& u : c.units) {
      if (u.top != line_top) x = 0, line_top = u.top;
      for (Vector2 p : {Vector2{x, u.top}, Vector2{x + 10, u.top}, Vector2{x + 10, u.bottom_right}, Vector2{x, u.bottom_left}})
        verts.push_back(engine::ui::UIVertex::Simple({p.x, p.y, 0}, {255, 255, 255, 255}));
      x += 10;
    }
    verts.resize(verts.size() + 4);  // the generator's trailing quad
    UnderlineMaterial material;
    material.startIndex = 0;
    material.endIndex = static_cast<int32_t>(c.units.size()) - 1;
    material.height = 2;
    t->icons.clear();
    t->AddUnderline(material, verts);
    ASSERT_EQ(t->icons.size(), c.bars.size());
    for (size_t i = 0; i < c.bars.size(); ++i) {
      EXPECT_FLOAT_EQ(t->icons[i].position.y, c.bars[i].first) << i;
      EXPECT_FLOAT_EQ(t->icons[i].size.x, c.bars[i].second) << i;
      EXPECT_FLOAT_EQ(t->icons[i].position.x, c.bars[i].second / 2) << i;
    }
  }
}

TEST_F(UnderLineTextTest, ANestedUnderLineTextKeepsItsImages) {
  UnderLineText* outer = Make(u"<icon name=a/>", {200, 60});
  UnderLineText* inner = Make(u"<icon name=b/><icon name=c/>", {100, 60}, HorizontalWrapMode::Overflow, outer->gameObject());
  // Images placed by hand: one under the outer text, one under a plain child of it, one
  // under the inner text (that one is the inner text's).
  auto hand_image = [](engine::GameObject* parent) {
    engine::GameObject* o = engine::CreateGameObject("ByHand", parent);
    o->AddComponent<engine::ui::Image>();
    return engine::Handle<engine::GameObject>(o);
  };
  engine.Step(0.02f);  // both texts make their images
  ASSERT_EQ(Images(inner).size(), 2u);
  engine::GameObject* plain = engine::CreateGameObject("Plain", outer->gameObject());
  auto under_outer = hand_image(outer->gameObject());
  auto under_plain = hand_image(plain);
  auto under_inner = hand_image(inner->gameObject());
  std::vector<engine::Handle<engine::GameObject>> inner_images;
  for (auto* image : Images(inner)) inner_images.emplace_back(image->gameObject());

  outer->set_text(u"<icon name=d/><icon name=e/>");
  engine.Step(0.02f);
  engine.Step(0.02f);
  EXPECT_FALSE(under_outer);
  EXPECT_FALSE(under_plain);
  EXPECT_TRUE(plain->transform() != nullptr);
  EXPECT_TRUE(under_inner);
  for (const auto& image : inner_images) EXPECT_TRUE(image);
  ASSERT_NE(inner->gameObject(), nullptr);
  EXPECT_EQ(inner->transform()->parent(), outer->transform());
  // The outer text's own images: the two new ones, beside the plain child and the inner text.
  int own = 0;
  for (engine::Transform* child : outer->transform()->children())
    if (child->GetComponent<engine::ui::Image>()) ++own;
  EXPECT_EQ(own, 2);
  // The inner text still shows its two icons (and the hand-placed image, until it rebuilds).
  EXPECT_EQ(Images(inner).size(), 3u);
}

TEST_F(UnderLineTextTest, HostileTagsStayBounded) {
  UnderLineText* t = Make(u"<icon name=a w=NaN/><icon name=b w=Infinity/><icon name=c w=1e30/><icon name=d w=-5/>x");
  ASSERT_EQ(t->icons.size(), 4u);
  EXPECT_EQ(t->icons[0].vertexCount, 0);
  EXPECT_EQ(t->icons[1].vertexCount, 0);
  EXPECT_EQ(t->icons[2].vertexCount, 4 * UnderLineText::kMaxSpacesPerIcon);
  EXPECT_EQ(t->icons[3].vertexCount, 0);
  engine::DestroyImmediate(t->gameObject());

  // A font whose no-break space has no width: one space per icon with a width.
  engine::Font zero("ZeroSpace");
  zero.SetAdvance(0x00A0, 0);
  t = Make(u"");
  t->set_font(&zero);
  t->set_text(u"a<icon name=coin/>");
  engine.Step(0.02f);
  ASSERT_EQ(t->icons.size(), 1u);
  EXPECT_EQ(t->icons[0].vertexCount, 4);
  engine::DestroyImmediate(t->gameObject());

  // Ten thousand icons, each wider than the line (every one breaks): a bounded number is
  // replaced and the build ends.
  std::u16string many;
  for (int i = 0; i < 10000; ++i) many += u"<icon name=a w=12/>";
  auto start = std::chrono::steady_clock::now();
  t = Make(many);
  EXPECT_LE(t->icons.size(), UnderLineText::kMaxIcons);
  EXPECT_GT(t->icons.size(), 0u);
  std::cerr << "10000 icon tags: " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s\n";
  engine::DestroyImmediate(t->gameObject());

  // Past the cap the tags are taken out and leave nothing: never shown as characters.
  std::u16string hundred;
  for (int i = 0; i < 100; ++i) hundred += u"x<icon name=a/>";
  t = Make(hundred, {100000, 60});
  const std::vector<engine::ui::UIVertex>* verts = nullptr;
  std::u16string replaced = t->ReplaceIconTags(hundred, verts);
  EXPECT_EQ(t->icons.size(), UnderLineText::kMaxIcons);
  EXPECT_EQ(replaced.find(u'<'), std::u16string::npos);
  EXPECT_EQ(std::count(replaced.begin(), replaced.end(), u'x'), 100);
  EXPECT_EQ(std::count(replaced.begin(), replaced.end(), UnderLineText::nonBreakingSpace[0]),
            static_cast<long>(UnderLineText::kMaxIcons));
  EXPECT_EQ(replaced.size(), 100 + UnderLineText::kMaxIcons);
  EXPECT_EQ(t->mesh().vertices.size(), 4 * replaced.size());
}

TEST(InlineIconSpan, DefaultsAndParams) {
  InlineIconSpan r;
  EXPECT_EQ(r.widthScale, 1);
  EXPECT_EQ(r.heightScale, 1);
  EXPECT_EQ(r.offsetX, 0);
  EXPECT_EQ(r.color, Color(0, 0, 0, 0));
  EXPECT_FALSE(r.name.has_value());
  r.SetParam(u"w", u"2");
  r.SetParam(u"y", u"-3.5");
  r.SetParam(u"W", u"9");
  r.SetParam(u"size", u"9");
  EXPECT_EQ(r.widthScale, 2);
  EXPECT_EQ(r.offsetY, -3.5f);
  EXPECT_EQ(r.heightScale, 1);
  r.SetParam(u"w", u"wide");
  EXPECT_EQ(r.widthScale, 0);
}

TEST(InlineImageFactory, MakesAndDestroysImagesAtOnce) {
  engine::Engine engine;
  InlineImageFactory& factory = InlineImageFactory::Instance();
  EXPECT_EQ(&factory, &InlineImageFactory::Instance());
  engine::GameObject* a = factory.Create(InlineObjectKind::Image);
  engine::GameObject* b = factory.Create(InlineObjectKind::Image);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_EQ(a->layer(), 5);
  auto* image = a->GetComponent<engine::ui::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->raycastTarget());
  EXPECT_EQ(factory.Create(static_cast<InlineObjectKind>(7)), nullptr);
  bool called = false;
  factory.LoadSprite(u"coin", [&](engine::Sprite*) { called = true; });
  factory.SetSprite(u"coin", image);
  EXPECT_FALSE(called);
  EXPECT_EQ(image->sprite(), nullptr);
  engine::Handle<engine::GameObject> ha(a), hb(b);
  factory.Destroy(InlineObjectKind::Image, a);
  factory.Destroy(static_cast<InlineObjectKind>(3), b);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hb);
}

}  // namespace
}  // namespace AppFramework
