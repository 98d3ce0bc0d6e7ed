// Mirror: the copies' positions and alphas on one quad over the fields' edge cases, the
// widget's colour on the copies, and the meshes it leaves alone.
#include "ui/mirror.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/mesh_builder.h"

namespace AppFramework {
namespace {

using engine::Color32;
using engine::ui::MeshBuilder;
using engine::ui::UIVertex;

// One quad from y = -50 to 50 as two triangles, its vertices white and opaque.
void Quad(MeshBuilder& b, Color32 color = {255, 255, 255, 255}) {
  b.Clear();
  const float ys[4] = {-50, 50, 50, -50};
  const float xs[4] = {-20, -20, 20, 20};
  for (int i = 0; i < 4; ++i) {
    UIVertex v = UIVertex::Simple({xs[i], ys[i], 0}, color, {float(i), 0});
    v.uv3 = {7, 8};
    b.AddVert(v);
  }
  b.AddTriangle(0, 1, 2);
  b.AddTriangle(2, 3, 0);
}

class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = engine::CreateGameObject("widget");
    image_ = go_->AddComponent<engine::ui::Image>();
    mirror_ = go_->AddComponent<Mirror>();
  }
  engine::Engine engine_;
  engine::GameObject* go_ = nullptr;
  engine::ui::Image* image_ = nullptr;
  Mirror* mirror_ = nullptr;
};

TEST_F(MirrorTest, CopiesOfOneQuad) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float distance, scale;
    float bottom_y, top_y;       // where the copies of the bottom and top vertices lie
    uint8_t bottom_a, top_a;     // their alphas
  } cases[] = {
      {"defaults", 0, 0.5f, -50, -100, 255, 127},
      {"scale 1", 0, 1, -50, -150, 255, 0},
      {"distance 10", 10, 0.5f, -60, -110, 255, 127},
      {"scale 0", 0, 0, -50, -50, 255, 255},
      {"negative scale", 0, -0.5f, -50, 0, 255, 255},
      {"scale 2", 0, 2, -50, -250, 255, 0},
      {"NaN scale", 0, nan, nan, nan, 255, 255},
      {"infinite distance", inf, 0.5f, -inf, -inf, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mirror_->distance = c.distance;
    mirror_->scale = c.scale;
    MeshBuilder b;
    Quad(b);
    mirror_->ModifyMesh(b);
    std::vector<UIVertex> out;
    b.GetUIVertexStream(out);
    ASSERT_EQ(out.size(), 12u);
    ASSERT_EQ(b.currentVertCount(), 12);
    // The first six are the source triangles (0,1,2) (2,3,0) unchanged.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    const float ys[4] = {-50, 50, 50, -50};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(out[i].position.y, ys[order[i]]);
      EXPECT_EQ(out[i].color.a, 255);
      const UIVertex& copy = out[6 + i];
      bool top = ys[order[i]] > 0;
      float want_y = top ? c.top_y : c.bottom_y;
      if (std::isnan(want_y)) {
        EXPECT_TRUE(std::isnan(copy.position.y));
      } else {
        EXPECT_FLOAT_EQ(copy.position.y, want_y) << i;
      }
      EXPECT_EQ(copy.color.a, top ? c.top_a : c.bottom_a) << i;
      EXPECT_EQ(copy.position.x, out[i].position.x);
      EXPECT_EQ(copy.uv0.x, out[i].uv0.x);
      EXPECT_EQ(copy.uv3.y, 8);
    }
  }
}

TEST_F(MirrorTest, CopiesTakeTheWidgetsColourAndAFlatMeshKeepsFullAlpha) {
  image_->set_color({200 / 255.0f, 100 / 255.0f, 0, 1});
  MeshBuilder b;
  Quad(b, {10, 20, 30, 40});  // vertex colours as from colour markup
  mirror_->ModifyMesh(b);
  std::vector<UIVertex> out;
  b.GetUIVertexStream(out);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[0].color, Color32(10, 20, 30, 40));
  EXPECT_EQ(out[6].color, Color32(200, 100, 0, 255));
  EXPECT_EQ(out[7].color, Color32(200, 100, 0, 127));

  // All vertices at one height: no fade to speak of, the copies keep the widget's alpha.
  image_->set_color({1, 1, 1, std::numeric_limits<float>::quiet_NaN()});  // NaN alpha reads 0
  MeshBuilder flat;
  for (int i = 0; i < 3; ++i) flat.AddVert(UIVertex::Simple({float(i), 5, 0}, {255, 255, 255, 255}));
  flat.AddTriangle(0, 1, 2);
  mirror_->ModifyMesh(flat);
  flat.GetUIVertexStream(out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[3].color, Color32(255, 255, 255, 0));
  image_->set_color({1, 1, 1, 1});
  flat.Clear();
  for (int i = 0; i < 3; ++i) flat.AddVert(UIVertex::Simple({float(i), 5, 0}, {255, 255, 255, 255}));
  flat.AddTriangle(0, 1, 2);
  mirror_->ModifyMesh(flat);
  flat.GetUIVertexStream(out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[4].color.a, 255);
  EXPECT_EQ(out[4].position.y, 5);
}

TEST_F(MirrorTest, LeavesAloneWhatItShouldNotTouch) {
  // No vertices; vertices without triangles; a disabled effect; an inactive object.
  MeshBuilder empty;
  mirror_->ModifyMesh(empty);
  EXPECT_EQ(empty.currentVertCount(), 0);
  MeshBuilder loose;
  loose.AddVert(UIVertex::Simple({0, 1, 0}, {255, 255, 255, 255}));
  loose.AddVert(UIVertex::Simple({0, 2, 0}, {255, 255, 255, 255}));
  mirror_->ModifyMesh(loose);
  EXPECT_EQ(loose.currentVertCount(), 2);
  EXPECT_EQ(loose.currentIndexCount(), 0);

  MeshBuilder b;
  Quad(b);
  mirror_->set_enabled(false);
  mirror_->ModifyMesh(b);
  EXPECT_EQ(b.currentVertCount(), 4);
  EXPECT_EQ(b.currentIndexCount(), 6);
  mirror_->set_enabled(true);
  go_->SetActive(false);
  mirror_->ModifyMesh(b);
  EXPECT_EQ(b.currentVertCount(), 4);
  go_->SetActive(true);
  mirror_->ModifyMesh(b);
  EXPECT_EQ(b.currentVertCount(), 12);
}

// ---- what a capture shows ----

// The screen pixel (x, y) from the lower left: r, g, b, a.
std::array<uint8_t, 4> Pixel(const engine::Image& frame, int x, int y) {
  size_t i = (size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 4;
  return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2], frame.rgba[i + 3]};
}

// Places a widget by its lower-left corner in screen pixels.
void PlaceLowerLeft(engine::RectTransform* rt, float x, float y, float w, float h) {
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
  rt->set_anchoredPosition({x, y});
  rt->set_sizeDelta({w, h});
}

class MirrorCapture : public ::testing::Test {
 protected:
  ~MirrorCapture() override { engine::Screen::ResetToDefaults(); }
  engine::Engine engine_;
};

TEST_F(MirrorCapture, AMirroredImageShowsItsFadingReflection) {
  // A red image over the upper half of an 8 x 8 screen, mirrored with scale 1 and distance
  // 0: the lower half shows it flipped, its alpha from 255 on the line (y 4) to 0 at the
  // bottom, so row y shows red 255 x (y + 0.5) / 4 over black.
  engine::Screen::SetResolution(8, 8);
  auto* image = engine::CreateGameObject("widget")->AddComponent<engine::ui::Image>();
  PlaceLowerLeft(image->rectTransform(), 0, 4, 8, 4);
  image->set_color({1, 0, 0, 1});
  auto* mirror = image->gameObject()->AddComponent<Mirror>();
  mirror->scale = 1;
  engine_.Step(0.016f);
  ASSERT_EQ(image->mesh().vertices.size(), 12u);
  engine::Image frame = engine::ScreenCapture::ReadScreenImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      auto p = Pixel(frame, x, y);
      const double red = y >= 4 ? 255 : 255 * (y + 0.5) / 4;
      EXPECT_NEAR(p[0], red, 1) << x << "," << y;
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 0);
    }
}

TEST_F(MirrorCapture, AMirroredTextShowsSeparateGlyphsInItsReflection) {
  // "ab" at size 20 in a 40 x 20 rectangle at (0, 20): the glyph cells are 10 wide, from
  // y 20 to 40; their reflection (scale 1) fills y 0 to 20. Each glyph is drawn inside its
  // cell (12 % in from the sides, 10 % from the bottom, 20 % from the top), the reflected
  // ones too, so the gap between a and b stays dark in both.
  engine::Screen::SetResolution(40, 40);
  auto* text = engine::CreateGameObject("label")->AddComponent<engine::ui::Text>();
  PlaceLowerLeft(text->rectTransform(), 0, 20, 40, 20);
  text->set_font(engine::Font::Builtin());
  text->set_fontSize(20);
  text->set_text("ab");
  text->gameObject()->AddComponent<Mirror>()->scale = 1;
  engine_.Step(0.016f);
  engine::Image frame = engine::ScreenCapture::ReadScreenImage();
  for (int y : {25, 30, 34}) {  // the glyphs themselves: white
    EXPECT_EQ(Pixel(frame, 5, y)[0], 255) << y;
    EXPECT_EQ(Pixel(frame, 15, y)[0], 255) << y;
    EXPECT_EQ(Pixel(frame, 9, y)[0], 0) << y;  // between a and b
  }
  // The reflections' boxes run from y 2 to 16; their alpha fades from 255 at the top edge
  // (the copy of the line) to 0 at the bottom.
  for (int y : {4, 10, 14}) {
    const double fade = 255 * ((y + 0.5) - 2) / 14;
    EXPECT_NEAR(Pixel(frame, 5, y)[0], fade, 2) << y;
    EXPECT_NEAR(Pixel(frame, 15, y)[0], fade, 2) << y;
    EXPECT_EQ(Pixel(frame, 9, y)[0], 0) << y;
    EXPECT_EQ(Pixel(frame, 25, y)[0], 0) << y;  // past the text
  }
  EXPECT_EQ(Pixel(frame, 5, 1)[0], 0);   // under the reflected box
  EXPECT_EQ(Pixel(frame, 5, 18)[0], 0);  // between the reflection and the glyph
}

}  // namespace
}  // namespace AppFramework
