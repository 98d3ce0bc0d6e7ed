// Dynamic fonts' glyph textures and their rebuilt notice, the per-font regeneration of texts,
// and data assets in bundles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/font_update_tracker.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

// Collects the fonts named in rebuilt notices. The listener captures this, so the destructor has
// to remove it before the object goes. fonts is declared ahead of id and so exists before the
// listener is added.
struct Notices {
  Notices() : id(Font::textureRebuilt().AddListener([this](Font* f) { fonts.push_back(f); })) {}
  ~Notices() { Font::textureRebuilt().RemoveListener(id); }
  std::vector<Font*> fonts;
  int id;
};

TEST(FontTexture, GrowsWidthThenHeightAndTellsOncePerRequest) {
  Notices notices;
  Font font("Dyn");
  font.RequestCharactersInTexture(u"abc");  // not dynamic: nothing
  EXPECT_EQ(font.material(), nullptr);
  font.CreateDynamicTexture(16, 16);  // one cell
  ASSERT_NE(font.material(), nullptr);
  // Asks the material for its texture on every call, so the size is right even if growing replaces
  // the texture.
  const auto size = [&] {
    Texture2D* t = font.material()->mainTexture();
    return std::to_string(t->width()) + "x" + std::to_string(t->height());
  };
  // The repeated letter and the line break need no cell of their own, so a single cell is enough
  // and no notice is sent.
  font.RequestCharactersInTexture(u"a\na");
  EXPECT_EQ(size(), "16x16");
  EXPECT_TRUE(notices.fonts.empty());
  // The texture grows twice, from one cell to two to four, but the request sends one notice.
  font.RequestCharactersInTexture(u"abc");  // 3 glyphs: 32x16, then 32x32
  EXPECT_EQ(size(), "32x32");
  EXPECT_EQ(notices.fonts, std::vector<Font*>{&font});
  font.RequestCharactersInTexture(u"cba");
  EXPECT_EQ(notices.fonts.size(), 1u);
  // 8 is narrower than the one 16 x 16 cell a texture must hold; the next line goes past the upper
  // limit instead.
  EXPECT_THROW(font.CreateDynamicTexture(8, 16), std::invalid_argument);
  EXPECT_THROW(font.CreateDynamicTexture(16, Font::kMaxGlyphTexture * 2), std::invalid_argument);
  EXPECT_EQ(Font::GetBuiltinResource("Arial.ttf"), Font::Builtin());
  EXPECT_EQ(Font::GetBuiltinResource("Arial"), nullptr);
}

TEST(FontTexture, RebuildForFontRegeneratesTheEnabledTextsOfThatFontOnly) {
  Engine engine;
  Font a("A"), b("B");
  auto op = FontUpdateTracker::GetStaticOperation("RebuildForFont");
  ASSERT_TRUE(op);
  EXPECT_EQ(op->signature, "void RebuildForFont(engine::Font*)");
  EXPECT_FALSE(FontUpdateTracker::GetStaticOperation("RebuildForFonts"));

  auto make = [&](Font* font) {
    auto* text = CreateGameObject("T")->AddComponent<ui::Text>();
    text->set_font(font);
    text->rectTransform()->set_sizeDelta({100, 40});
    text->set_text("xy");
    return text;
  };
  ui::Text* on_a = make(&a);
  ui::Text* on_b = make(&b);
  ui::Text* off = make(&a);
  off->set_enabled(false);
  engine.Step(0.02f);
  // Four vertices per character: "xy" gives 8, and "xyz" below gives 12.
  EXPECT_EQ(on_a->mesh().vertices.size(), 8u);
  on_a->set_text("xyz");  // dirty, not built yet
  on_b->set_text("xyz");
  off->set_text("xyz");
  // Rebuilds at once, with no Step. on_b is just as dirty but uses the other font, so it keeps its
  // 8 vertices.
  op->invoke(&a);
  EXPECT_EQ(on_a->mesh().vertices.size(), 12u);
  EXPECT_EQ(on_b->mesh().vertices.size(), 8u);
  EXPECT_TRUE(off->mesh().vertices.empty());  // disabled before its first build: not filed
  op->invoke(nullptr);  // matches nothing

  // An empty override hides the operation. The table is static and outlives this test, so it has
  // to be restored for the ones after it.
  FontUpdateTracker::OverrideStaticOperation("RebuildForFont", std::nullopt);
  EXPECT_FALSE(FontUpdateTracker::GetStaticOperation("RebuildForFont"));
  FontUpdateTracker::RestoreStaticOperations();
  EXPECT_TRUE(FontUpdateTracker::GetStaticOperation("RebuildForFont"));
}

class Settings : public ScriptableObject {
 public:
  explicit Settings(std::string name) : ScriptableObject(std::move(name)) {}
  std::string TypeName() const override { return "Settings"; }
  int speed = 0;
};

TEST(DataAsset, BundlesCarryDataAssetsOfRegisteredTypes) {
  Engine engine;
  LogCapture log;
  RegisterDataAssetType("Settings", [](std::string name, const nlohmann::json& fields) {
    auto s = std::make_unique<Settings>(std::move(name));
    // A missing "speed" gives 0, but one that is not a number makes value() throw; that is how
    // "Bad" fails to load.
    s->speed = fields.value("speed", 0);
    return s;
  });
  AssetBundleWriter w("data.ab.bytes");
  w.AddDataAsset("Fast", "Settings", {{"speed", 3}});
  // The writer accepts an unregistered type; the error comes when the asset is loaded.
  w.AddDataAsset("Odd", "NoSuchType");
  w.AddDataAsset("Bad", "Settings", {{"speed", "quick"}});
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(bundle, nullptr);
  // The asset was added as "Fast", so names are matched without regard to case.
  auto* fast = dynamic_cast<Settings*>(bundle->LoadAsset("fast"));
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->speed, 3);
  EXPECT_EQ(fast->kind(), AssetKind::Data);
  EXPECT_EQ(bundle->LoadAsset("Odd"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'NoSuchType' is unknown"));
  EXPECT_EQ(bundle->LoadAsset("Bad"), nullptr);
  // Only "Fast" counts; the two that fail are left out rather than returned as null.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);
  bundle->Unload(true);
}

}  // namespace
}  // namespace engine
