/*
 * Exercises UI graphics added by code, graphics built from scene JSON, and pictures that become
 * textures through files or requests. The fixture supplies an engine, a log capture and a folder
 * on disk, and its destructor removes the folder and restores the screen defaults. Tests that need
 * pictures write them into that folder first, then compare the decoded pixels with a second call
 * of the same generator.
 */
#include "platform/engine/builtin_components.h"
#include "platform/engine/ui/ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/rendering/renderer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A picture of that size, each pixel coloured by its place, so decodes can be compared.
Image Picture(int width, int height) {
  // `i` counts bytes, so pixel n has red 28n and green 12n, both modulo 256: pixel 10 has red 280
  // - 256 = 24. The pattern repeats after 64 pixels, and the largest picture here has 24.
  Image image = Image::Blank(width, height);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = uint8_t(i * 7);
    image.rgba[i + 1] = uint8_t(i * 3);
    image.rgba[i + 2] = 90;
    image.rgba[i + 3] = 255;
  }
  return image;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read on return. The folder must exist already, as a stream does not create one.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    // The process id keeps test processes that run side by side out of each other's folders.
    folder = fs::path(::testing::TempDir()) / ("ui_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~UiTest() override {
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the whole test run.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // The screen size is shared state; without the reset, the 1080 x 1920 of the layout test would
    // carry over into later tests.
    Screen::ResetToDefaults();
  }

  Engine engine;
  LogCapture log;
  fs::path folder;
};

TEST_F(UiTest, AnObjectCarriesAtMostOneGraphic) {
  GameObject* object = CreateGameObject("Title");
  auto* text = object->AddComponent<ui::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(object->AddComponent<ui::Image>(), nullptr);
  // The object has no Image to get, so this turns into an add and is refused like the one above.
  // Together with the second Text that makes three refusals, each with one error line.
  EXPECT_EQ(object->GetOrAddComponent<ui::Image>(), nullptr);
  EXPECT_EQ(object->AddComponent<ui::Text>(), nullptr);
  EXPECT_EQ(object->GetComponents<ui::Graphic>().size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'Title' already carries the graphic Text; Image not added"));
  // Another object may have its own.
  EXPECT_NE(CreateGameObject("Other")->AddComponent<ui::Image>(), nullptr);
}

TEST_F(UiTest, AGraphicBringsOneRectTransformAlsoOnInactiveObjectsAndInScenes) {
  auto* image = CreateGameObject("Active")->AddComponent<ui::Image>();
  ASSERT_NE(image->rectTransform(), nullptr);

  GameObject* hidden = CreateGameObject("Hidden");
  hidden->SetActive(false);
  auto* later = hidden->AddComponent<ui::Image>();
  hidden->SetActive(true);
  ASSERT_NE(later->rectTransform(), nullptr);
  // Switching the object on must not bring a second RectTransform beside the one the image needs.
  EXPECT_EQ(hidden->GetComponents<RectTransform>().size(), 1u);

  // A scene that lists the RectTransform after the graphic keeps one, with its values.
  ComponentRegistry registry;
  RegisterUiComponents(registry);
  auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [{"name": "Bar", "components": [
      {"type": "Image", "fields": {"fillAmount": 0.5}},
      {"type": "RectTransform", "fields": {"sizeDelta": [300, 20], "pivot": [0, 0.5]}}]}]})"),
                                          "boot.json");
  ASSERT_EQ(tops.size(), 1u);
  auto rects = tops[0]->GetComponents<RectTransform>();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->sizeDelta(), Vector2(300, 20));
  EXPECT_EQ(rects[0]->pivot(), Vector2(0, 0.5f));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(UiTest, FillAmountIsClampedToZeroToOne) {
  auto* image = CreateGameObject("Bar")->AddComponent<ui::Image>();
  EXPECT_EQ(image->fillAmount(), 1.0f);
  struct Case {
    float set, expected;
  };
  // NaN compares false with both limits, so a plain clamp could let it through; it has to come out
  // as 0, and infinity as 1.
  for (Case c : {Case{0.3f, 0.3f}, Case{-1, 0}, Case{2, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                 Case{std::numeric_limits<float>::infinity(), 1}}) {
    image->set_fillAmount(c.set);
    EXPECT_EQ(image->fillAmount(), c.expected) << c.set;
  }
}

TEST_F(UiTest, LayoutFollowsAnchorsPivotAndParentRectangles) {
  Screen::SetResolution(1080, 1920);
  GameObject* panel = CreateGameObject("Panel");
  RectTransform* p = panel->AddComponent<RectTransform>();  // centred, 100 x 100 by default
  p->set_sizeDelta({400, 200});
  p->set_anchoredPosition({10, -20});
  RectTransform* c = CreateGameObject("Fill", panel)->AddComponent<RectTransform>();
  c->set_anchorMin({0, 0});
  c->set_anchorMax({1, 0});  // stretched along the bottom edge
  c->set_sizeDelta({-20, 30});
  c->set_pivot({0.5f, 0});
  c->set_anchoredPosition({0, 5});
  ui::Rect pr = ui::ScreenRect(*p);
  // The parent is centred on the screen at (540, 960). The offset and half its size give 540 + 10
  // - 200 = 350 and 960 - 20 - 100 = 840 for the lower left corner.
  EXPECT_FLOAT_EQ(pr.x, 540 + 10 - 200);
  EXPECT_FLOAT_EQ(pr.y, 960 - 20 - 100);
  EXPECT_FLOAT_EQ(pr.width, 400);
  EXPECT_FLOAT_EQ(pr.height, 200);
  ui::Rect cr = ui::ScreenRect(*c);
  // The anchors span the parent's 400, and a sizeDelta of -20 leaves 380, with 10 free on each
  // side because the pivot is in the middle. The pivot's 0 in y puts the bottom edge right at the
  // offset of 5.
  EXPECT_FLOAT_EQ(cr.x, pr.x + 10);
  EXPECT_FLOAT_EQ(cr.y, pr.y + 5);
  EXPECT_FLOAT_EQ(cr.width, 380);
  EXPECT_FLOAT_EQ(cr.height, 30);
  ui::Rect local = ui::LocalRect(*c);
  // The local rectangle is measured from the pivot: half of 380 lies to its left and nothing below
  // it.
  EXPECT_FLOAT_EQ(local.x, -190);
  EXPECT_FLOAT_EQ(local.y, 0);
}

TEST_F(UiTest, SceneFilesSetUiFieldsAndLoadPicturesFromThePictureFolder) {
  WriteFile(folder / "logo.png", EncodePng(Picture(6, 4)));
  ComponentRegistry registry;
  // The folder given here is where spriteFile names are looked up.
  RegisterUiComponents(registry, folder);
  auto tops = SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Logo", "components": [{"type": "Image", "enabled": false,
         "fields": {"spriteFile": "logo.png", "color": [1, 0.5, 0, 1], "raycastTarget": false}}]},
      {"name": "Tip", "components": [{"type": "Text",
         "fields": {"text": "正在解压", "fontSize": 32, "color": [0, 0, 0, 1]}}]}]})"),
                                          "boot.json");
  ASSERT_EQ(tops.size(), 2u);
  auto* image = tops[0]->GetComponent<ui::Image>();
  ASSERT_NE(image, nullptr);
  // "enabled" stands beside "fields" in the JSON, not inside it, since it belongs to the component
  // entry itself.
  EXPECT_FALSE(image->enabled());
  EXPECT_FALSE(image->raycastTarget());
  EXPECT_EQ(image->color(), Color(1, 0.5f, 0, 1));
  ASSERT_NE(image->sprite(), nullptr);
  ASSERT_NE(image->mainTexture(), nullptr);
  EXPECT_EQ(image->mainTexture()->image().rgba, Picture(6, 4).rgba);
  EXPECT_EQ(image->sprite()->rect(), (SpriteRect{0, 0, 6, 4}));
  auto* text = tops[1]->GetComponent<ui::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "正在解压");
  EXPECT_EQ(text->fontSize(), 32);
}

TEST_F(UiTest, PictureFilesOutsideTheFolderOrUnreadableAreSceneErrorsNamingTheField) {
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  WriteFile(pictures / "broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  WriteFile(folder / "outside.png", EncodePng(Picture(2, 2)));
  ComponentRegistry registry;
  // The allowed folder is the inner one. outside.png exists and holds a valid picture, so it is
  // refused for its place alone, both through ".." and as an absolute path.
  RegisterUiComponents(registry, pictures);
  for (const std::string& name :
       std::vector<std::string>{"missing.png", "broken.png", "../outside.png", (folder / "outside.png").string()}) {
    nlohmann::json scene = {{"objects", {{{"name", "Bg"},
                                           {"components", {{{"type", "Image"}, {"fields", {{"spriteFile", name}}}}}}}}}};
    try {
      SceneReader(registry).Build(scene, "boot.json");
      ADD_FAILURE() << name << " was accepted";
    } catch (const SceneError& e) {
      // The message has to give the full path to the field, so that whoever wrote the scene can
      // find the entry.
      EXPECT_NE(std::string(e.what()).find("objects[0].components[0].fields.spriteFile"), std::string::npos) << e.what();
    }
    // A failed build leaves nothing behind: the object "Bg" must not stay in the engine without
    // its picture.
    EXPECT_TRUE(engine.RootObjects().empty()) << name;
  }
}

TEST_F(UiTest, TextureRequestDecodesAPictureServedFromAFile) {
  WriteFile(folder / "unzip_bg.png", EncodePng(Picture(5, 3)));
  WriteFile(folder / "notes.txt", {'h', 'i'});
  auto fetch = [&](const std::string& file) {
    auto request = WebRequestTexture::GetTexture("file://" + (folder / file).string());
    auto operation = request->SendWebRequest();
    // The request is given engine steps to finish in. The limit of 100 turns a request that never
    // finishes into a failed check instead of a hang.
    for (int i = 0; i < 100 && !operation->isDone(); ++i) engine.Step(0.016f);
    return request;
  };
  auto request = fetch("unzip_bg.png");
  std::string why;
  std::unique_ptr<Texture2D> texture = DownloadHandlerTexture::GetContent(*request, &why);
  ASSERT_NE(texture, nullptr) << why;
  // The texture is named after the file, without folder or extension.
  EXPECT_EQ(texture->name(), "unzip_bg");
  EXPECT_EQ(texture->image().rgba, Picture(5, 3).rgba);
  // The whole texture as a sprite with its pivot at the lower left, as the boot screen shows it.
  auto sprite = CreateSprite(*texture, {0, 0, float(texture->width()), float(texture->height())}, {0, 0});
  EXPECT_EQ(sprite->rect(), (SpriteRect{0, 0, 5, 3}));
  EXPECT_EQ(sprite->pivot(), Vector2(0, 0));

  for (const char* file : {"notes.txt", "absent.png"}) {
    // Emptied each time, or a reason left over from the previous file could be mistaken for this
    // one's. The text file exists but is no picture, and the other file does not exist; both
    // reasons must name the file.
    why.clear();
    EXPECT_EQ(DownloadHandlerTexture::GetContent(*fetch(file), &why), nullptr) << file;
    EXPECT_NE(why.find(file), std::string::npos) << why;
  }
  // The file itself is good, but the request was never sent, so there is no content to decode.
  auto unsent = WebRequestTexture::GetTexture("file://" + (folder / "unzip_bg.png").string());
  EXPECT_EQ(DownloadHandlerTexture::GetContent(*unsent, &why), nullptr);
}

}  // namespace
}  // namespace engine
