/*
 * Renders small scenes with the screen renderer and compares the captured pixels with ones worked
 * out by hand. The fixture shrinks the screen to 8 x 8 so that a whole frame can be checked; tests
 * add images or sprites, step the engine and read the screen back. Helpers build textures from
 * colour columns and read pixels with y counted upwards. Later tests count draws, to show that a
 * picture is drawn when somebody needs its pixels and is not drawn again while nothing changes.
 */
#include "platform/engine/rendering/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// A texture whose columns have the given colours (every row alike).
std::unique_ptr<Texture2D> Columns(const std::vector<Rgba>& colours, int height = 2) {
  // Four bytes a pixel, row after row: with two colours, column 1 of row 1 starts at byte (1 * 2 +
  // 1) * 4 = 12. All rows are alike, so it does not matter here which one is on top.
  Image image = Image::Blank(static_cast<int>(colours.size()), height);
  for (int y = 0; y < height; ++y)
    for (size_t x = 0; x < colours.size(); ++x)
      std::copy(colours[x].begin(), colours[x].end(), image.rgba.begin() + (size_t(y) * colours.size() + x) * 4);
  return std::make_unique<Texture2D>("columns", std::move(image));
}

// Pixel (x, y) counted from the lower left, as the screen counts.
Rgba At(const Image& frame, int x, int y) {
  // Rows are stored from the top down, so y is flipped. In an 8 x 8 frame, pixel (2, 1) is in
  // stored row 6 and starts at byte (6 * 8 + 2) * 4 = 200.
  size_t i = (size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 4;
  return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2], frame.rgba[i + 3]};
}

// Every screen pixel: `inside(x, y)` ? in : out.
template <class Inside>
void ExpectFrame(const Image& frame, Inside inside, Rgba in, Rgba out) {
  // The size comes first because the loops index by it. A failed ASSERT leaves this helper alone,
  // so a wrong picture gives one message for its first wrong pixel, and the calling test carries
  // on.
  ASSERT_EQ(frame.width, Screen::width());
  ASSERT_EQ(frame.height, Screen::height());
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      ASSERT_EQ(At(frame, x, y), inside(x, y) ? in : out) << "pixel " << x << "," << y;
}

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    // Set before the renderer exists, so its first frame already has the small size. The engine
    // member is constructed before this body runs.
    Screen::SetResolution(8, 8);
    renderer = CreateGameObject("Renderer")->AddComponent<ScreenRenderer>();
  }
  // The screen's settings are static and outlive the fixture. Without the reset, a resolution or
  // shown window from one test would carry over to the next.
  ~RendererTest() override { Screen::ResetToDefaults(); }

  // A UI image placed by its lower left corner and size, in screen pixels.
  ui::Image* AddImage(const std::string& name, float x, float y, float w, float h, OwnedSprite sprite = {},
                      GameObject* parent = nullptr) {
    GameObject* object = CreateGameObject(name, parent);
    auto* image = object->AddComponent<ui::Image>();
    RectTransform* rt = image->rectTransform();
    // With both anchors and the pivot at the lower left, the anchored position is that corner
    // itself and the size delta is the full size. Other anchors would add part of the parent's
    // size.
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_anchoredPosition({x, y});
    rt->set_sizeDelta({w, h});
    if (sprite) image->AdoptSprite(std::move(sprite));
    return image;
  }
  // One colour column is enough: the image stretches the sprite over its whole rectangle.
  static OwnedSprite Solid(Rgba colour) { return MakeOwnedSprite(Columns({colour}), {0.5f, 0.5f}); }

  Engine engine;
  ScreenRenderer* renderer = nullptr;
};

TEST_F(RendererTest, ImageWithASolidSpriteFillsExactlyItsRectangle) {
  AddImage("Box", 2, 1, 4, 3, Solid(kRed));
  engine.Step(0.016f);
  EXPECT_EQ(renderer->drawnFrame(), engine.time().frame_count);
  Image frame = ScreenCapture::ReadScreenImage();
  ASSERT_EQ(frame.width, 8);
  ASSERT_EQ(frame.height, 8);
  // Starting at (2, 1) with size 4 x 3, it covers columns 2 to 5 and rows 1 to 3; the far edges
  // are left out.
  ExpectFrame(frame, [](int x, int y) { return x >= 2 && x < 6 && y >= 1 && y < 4; }, kRed, kBlack);
}

TEST_F(RendererTest, FillAmountCutsThePictureFromTheLeftWithoutSqueezingIt) {
  // Left half red, right half green: a cut picture keeps its left colours where they were.
  struct Case {
    float fill;
    int red_columns, green_columns;
  };
  ui::Image* image = AddImage("Bar", 0, 0, 8, 8, MakeOwnedSprite(Columns({kRed, kGreen}), {0, 0}));
  // At 0.75, 6 of the 8 columns remain: 4 red and 2 green. A squeezed picture would show 3 of each
  // instead. At 0 nothing is drawn.
  for (Case c : {Case{1, 4, 4}, Case{0.75f, 4, 2}, Case{0.25f, 2, 0}, Case{0, 0, 0}}) {
    image->set_fillAmount(c.fill);
    engine.Step(0.016f);
    Image frame = ScreenCapture::ReadScreenImage();
    for (int x = 0; x < 8; ++x) {
      // Reads as: red up to the red count, green from column 4 for the green count, otherwise the
      // black background.
      Rgba expected = x < c.red_columns ? kRed : x < 4 + c.green_columns && x >= 4 ? kGreen : kBlack;
      EXPECT_EQ(At(frame, x, 3), expected) << "fill " << c.fill << " column " << x;
    }
  }
}

TEST_F(RendererTest, DisabledOrInactiveImagesAreNotDrawn) {
  struct Case {
    const char* what;
    // A plain function pointer; the lambdas below capture nothing, so they convert to it.
    void (*hide)(ui::Image&);
  };
  const Case cases[] = {
      {"component disabled", [](ui::Image& i) { i.set_enabled(false); }},
      {"object inactive", [](ui::Image& i) { i.gameObject()->SetActive(false); }},
      {"parent inactive", [](ui::Image& i) { i.transform()->parent()->gameObject()->SetActive(false); }},
  };
  for (const Case& c : cases) {
    GameObject* parent = CreateGameObject("Parent");
    ui::Image* image = AddImage("Box", 0, 0, 8, 8, Solid(kRed), parent);
    c.hide(*image);
    engine.Step(0.016f);
    ExpectFrame(ScreenCapture::ReadScreenImage(), [](int, int) { return false; }, kRed, kBlack);
    // Takes the image with it, so the next case starts from an empty scene.
    DestroyImmediate(parent);
  }
}

TEST_F(RendererTest, ChildrenDrawOverParentsInsideTheParentRectangleAndTintMultiplies) {
  ui::Image* parent = AddImage("Panel", 2, 2, 4, 4, Solid(kRed));
  GameObject* child = CreateGameObject("Left", parent->gameObject());
  auto* left = child->AddComponent<ui::Image>();  // no sprite: white, tinted blue
  left->set_color({0, 0, 1, 1});
  RectTransform* rt = left->rectTransform();
  // Anchors from (0, 0) to (0.5, 1) with no extra size give the left half of the panel at full
  // height: 2 of its 4 columns, so screen columns 2 and 3.
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0.5f, 1});
  rt->set_sizeDelta({0, 0});
  engine.Step(0.016f);
  Image frame = ScreenCapture::ReadScreenImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool in_panel = x >= 2 && x < 6 && y >= 2 && y < 6;
      Rgba expected = !in_panel ? kBlack : x < 4 ? kBlue : kRed;
      ASSERT_EQ(At(frame, x, y), expected) << x << "," << y;
    }
}

TEST_F(RendererTest, HalfTransparentTintBlendsOverWhatIsBelow) {
  AddImage("Below", 0, 0, 8, 8, Solid({0, 0, 200, 255}));
  AddImage("Above", 0, 0, 8, 8, Solid({200, 0, 0, 255}))->set_color({1, 1, 1, 0.5f});
  engine.Step(0.016f);
  Rgba p = At(ScreenCapture::ReadScreenImage(), 4, 4);
  // Half of 200 from the tinted image, and half of the 200 below it in blue. The tolerance of 1
  // allows for rounding, while alpha has to stay full.
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[2], 100, 1);
  EXPECT_EQ(p[3], 255);
}

TEST_F(RendererTest, SpritesOfTheSceneAreDrawnAtTheirWorldPlaceBehindTheUi) {
  renderer->settings.orthographicSize = 4;  // 8 pixels high: one pixel per unit
  GameObject* fish = CreateGameObject("Fish");
  fish->transform()->set_position({1, -2, 0});
  // A 2 x 2 picture at one pixel per unit, pivot at its centre: covers world x 0..2, y -3..-1.
  fish->AddComponent<SpriteRenderer>()->AdoptSprite(MakeOwnedSprite(Columns({kGreen, kGreen}), {0.5f, 0.5f}, 1));
  AddImage("Corner", 4, 1, 1, 1, Solid(kRed));  // over the sprite's lower left pixel
  engine.Step(0.016f);
  Image frame = ScreenCapture::ReadScreenImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // World (0, 0) is at the middle of the screen, pixel 4. World x 0 to 2 therefore becomes
      // columns 4 and 5, and y -3 to -1 becomes rows 1 and 2.
      bool sprite = x >= 4 && x < 6 && y >= 1 && y < 3;
      Rgba expected = x == 4 && y == 1 ? kRed : sprite ? kGreen : kBlack;
      ASSERT_EQ(At(frame, x, y), expected) << x << "," << y;
    }
}

// One triangle over the rectangle's lower left half: (0, 0) red, (w, 0) green, (0, h) blue.
class Corners : public ui::Graphic {
 public:
  Corners() { set_useLegacyMeshGeneration(false); }
  std::string TypeName() const override { return "Corners"; }

 protected:
  void OnPopulateMesh(ui::MeshBuilder& b) override {
    // Taken from the transform's local rectangle, so the triangle follows the size and pivot the
    // test sets. The triangle's indices count the vertices in the order they are added.
    ui::Rect r = ui::LocalRect(*rectTransform());
    b.AddVert({r.x, r.y, 0}, {255, 0, 0, 255}, {0, 0});
    b.AddVert({r.x + r.width, r.y, 0}, {0, 255, 0, 255}, {1, 0});
    b.AddVert({r.x, r.y + r.height, 0}, {0, 0, 255, 255}, {0, 1});
    b.AddTriangle(0, 1, 2);
  }
};

TEST_F(RendererTest, AMeshIsDrawnAsItsTrianglesWithTheirVertexColoursBlended) {
  GameObject* object = CreateGameObject("Triangle");
  object->AddComponent<RectTransform>();
  // Ownership passes to the object. The returned pointer is checked because the component could
  // have been refused.
  auto* g = object->AddComponent(std::make_unique<Corners>());
  ASSERT_NE(g, nullptr);
  RectTransform* rt = object->GetComponent<RectTransform>();
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
  rt->set_sizeDelta({8, 8});
  engine.Step(0.016f);
  Image frame = ScreenCapture::ReadScreenImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      Rgba p = At(frame, x, y);
      // Pixel centres strictly below the hypotenuse x + y = 8 (on it: the right edge, left out).
      if (x + y >= 7) {
        ASSERT_EQ(p, kBlack) << x << "," << y;
        continue;
      }
      const double cx = x + 0.5, cy = y + 0.5;
      // Each colour is weighted by how near the pixel centre is to its corner. Pixel (1, 2) has
      // its centre at (1.5, 2.5), which gives red 127.5, green about 47.8 and blue about 79.7.
      const double red = 255 * (1 - (cx + cy) / 8), green = 255 * cx / 8, blue = 255 * cy / 8;
      EXPECT_NEAR(p[0], red, 1) << x << "," << y;
      EXPECT_NEAR(p[1], green, 1) << x << "," << y;
      EXPECT_NEAR(p[2], blue, 1) << x << "," << y;
    }
}

// Captures the screen at the end of every frame, as a screen-capture task does after its
// end-of-frame wait; each call of Begin() starts one more such task.
class Capturer : public Component {
 public:
  std::vector<Image> captures;
  void Begin() { StartCoroutine(Run(this)); }

 private:
  // A static function taking the component as a parameter: the pointer is copied into the
  // coroutine's frame and is still there after each wait. The loop has no end of its own, so one
  // task adds one capture per frame.
  static Task Run(Capturer* self) {
    while (true) {
      co_await EndOfFrame{};
      self->captures.push_back(ScreenCapture::ReadScreenImage());
    }
  }
};

// Turns an image green in LateUpdate, the last change of a frame.
class Painter : public Component {
 public:
  ui::Image* target = nullptr;

 protected:
  void LateUpdate() override {
    // Idle until a target is set. From then on the sprite is replaced in each frame, after the
    // ordinary updates.
    if (target) target->AdoptSprite(MakeOwnedSprite(Columns({kGreen}), {0, 0}));
  }
};

TEST_F(RendererTest, CapturesAtTheEndOfTheFrameSeeTheFinishedFrameWhateverTheirOrder) {
  // Two capture tasks start before the renderer's task, so they wait ahead of it.
  DestroyImmediate(renderer->gameObject());
  auto* capturer = CreateGameObject("Capturer")->AddComponent<Capturer>();
  capturer->Begin();
  capturer->Begin();
  renderer = CreateGameObject("Renderer")->AddComponent<ScreenRenderer>();
  ui::Image* image = AddImage("Box", 0, 0, 8, 8, Solid(kRed));
  auto* painter = CreateGameObject("Painter")->AddComponent<Painter>();
  engine.Step(0.016f);  // drawn red
  painter->target = image;  // the next frame turns green in its last callbacks
  engine.Step(0.016f);
  // Two tasks over two frames make four captures. The last two belong to the green frame; red in
  // either would mean the capture returned the previous picture. The count is asserted before the
  // loop indexes into the list.
  ASSERT_EQ(capturer->captures.size(), 4u);
  for (size_t i = 2; i < 4; ++i) ExpectFrame(capturer->captures[i], [](int, int) { return true; }, kGreen, kBlack);
}

TEST_F(RendererTest, CaptureIsOpaqueAndEncodesToPngAndJpegThatDecodeToTheScreenSize) {
  Screen::SetResolution(12, 6);
  renderer->settings.clearColor = {0, 0, 0, 0};  // a transparent clear colour still captures as opaque
  AddImage("Box", 0, 0, 6, 6, Solid(kRed));
  engine.Step(0.016f);
  std::unique_ptr<Texture2D> texture = ScreenCapture::ReadPixels();
  ASSERT_EQ(texture->width(), 12);
  ASSERT_EQ(texture->height(), 6);
  // Starts at byte 3 and goes on by 4, so it visits the alpha of every pixel.
  for (size_t i = 3; i < texture->pixels().size(); i += 4) ASSERT_EQ(texture->pixels()[i], 255);

  std::optional<Image> png = DecodeImage(ScreenCapture::EncodeToPNG(*texture));
  ASSERT_TRUE(png);
  // PNG is lossless, so the bytes must match exactly. JPEG is not, so below just the red channel
  // is checked against loose limits, at columns 1 and 10, well away from the edge at column 6.
  EXPECT_EQ(png->rgba, texture->pixels());
  std::vector<uint8_t> jpeg_bytes = ScreenCapture::EncodeToJPG(*texture);
  EXPECT_EQ(DetectImageFormat(jpeg_bytes), ImageFormat::Jpeg);
  std::optional<Image> jpeg = DecodeImage(jpeg_bytes);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 12);
  EXPECT_EQ(jpeg->height, 6);
  EXPECT_GT(At(*jpeg, 1, 1)[0], 200);
  EXPECT_LT(At(*jpeg, 10, 1)[0], 60);
}

TEST_F(RendererTest, WithoutARendererTheCaptureDrawsTheSceneItself) {
  DestroyImmediate(renderer->gameObject());
  AddImage("Box", 0, 0, 2, 2, Solid(kRed));
  engine.Step(0.016f);
  // With no renderer in the scene, the read itself has to produce the picture.
  ExpectFrame(ScreenCapture::ReadScreenImage(), [](int x, int y) { return x < 2 && y < 2; }, kRed, kBlack);
}

}  // namespace
}  // namespace engine

// ---- drawing only when the pixels are wanted

namespace engine {
namespace {

TEST_F(RendererTest, HeadlessFramesDrawNothingUntilThePixelsAreRead) {
  ui::Image* image = AddImage("Box", 0, 0, 4, 4, Solid(kRed));
  for (int i = 0; i < 3; ++i) engine.Step(0.016f);
  // No window is shown and nobody has read pixels, so nothing is drawn. The renderer still counts
  // the frame as its latest, so drawnFrame alone does not tell whether drawing took place.
  EXPECT_EQ(renderer->drawCount(), 0);
  EXPECT_EQ(renderer->drawnFrame(), engine.time().frame_count);

  ExpectFrame(ScreenCapture::ReadScreenImage(), [](int x, int y) { return x < 4 && y < 4; }, kRed, kBlack);
  EXPECT_EQ(renderer->drawCount(), 1);
  // The same picture again, in this frame or a later one that changed nothing, is not drawn again.
  ScreenCapture::ReadScreenImage();
  engine.Step(0.016f);
  ExpectFrame(ScreenCapture::ReadScreenImage(), [](int x, int y) { return x < 4 && y < 4; }, kRed, kBlack);
  EXPECT_EQ(renderer->drawCount(), 1);

  image->AdoptSprite(Solid(kBlue));
  engine.Step(0.016f);
  // The new sprite makes the old picture stale, but the step alone does not draw it. Asking for
  // the frame on the next line does, and raises the count to 2.
  EXPECT_EQ(renderer->drawCount(), 1);
  ExpectFrame(renderer->frame(), [](int x, int y) { return x < 4 && y < 4; }, kBlue, kBlack);
  EXPECT_EQ(renderer->drawCount(), 2);
}

TEST_F(RendererTest, AShownWindowIsDrawnAtTheEndOfEachFrameThatChangedIt) {
  // With a window shown the pixels are wanted at once, so drawing happens inside Step and not at a
  // later read.
  Screen::set_windowShown(true);
  ui::Image* image = AddImage("Box", 0, 0, 2, 2, Solid(kRed));
  engine.Step(0.016f);
  EXPECT_EQ(renderer->drawCount(), 1);
  engine.Step(0.016f);
  engine.Step(0.016f);
  // The two steps in between changed nothing, so they cost no draw.
  EXPECT_EQ(renderer->drawCount(), 1);
  image->rectTransform()->set_sizeDelta({3, 3});
  engine.Step(0.016f);
  EXPECT_EQ(renderer->drawCount(), 2);
  ExpectFrame(ScreenCapture::ReadScreenImage(), [](int x, int y) { return x < 3 && y < 3; }, kRed, kBlack);
  // The read reuses the picture drawn for the window.
  EXPECT_EQ(renderer->drawCount(), 2);
}

TEST_F(RendererTest, AFramesPictureKeepsItsTexturesWhenTheyGoBeforeItIsDrawn) {
  ui::Image* image = AddImage("Box", 0, 0, 8, 8, Solid(kGreen));
  engine.Step(0.016f);
  // Nothing has been drawn yet at this point and no further step follows, so the read below must
  // still show the finished frame. The recorded picture therefore has to keep the texture alive by
  // itself.
  DestroyImmediate(image->gameObject());  // its sprite and texture go with it
  ExpectFrame(ScreenCapture::ReadScreenImage(), [](int, int) { return true; }, kGreen, kBlack);
}

}  // namespace
}  // namespace engine
