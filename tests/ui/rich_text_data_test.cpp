/*
 * Checks how the shared rich text data is loaded on first use, and how a renderer without a font
 * or material gets defaults. The tests write small asset bundles to the paths RichTextResources
 * asks for, call Data() or Rebuild(), then compare map sizes, load counts and logged errors. The
 * kKinds table ties this together: its order is the order in which the kind bundles are written
 * and also the index into the size vectors the tests compare. The loaded data is static on
 * RichTextRenderer, so the fixture drops it after each test.
 */
#include "ui/rich_text_data.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/rich_text.h"
#include "resources/resource_manager_support.h"

namespace AppFramework {
namespace {

using engine::LogLevel;
using engine::RichTextData;
using engine::RichTextRenderer;

// The kind bundles in the rebuild's order, with the data type each holds.
struct Kind {
  // Also the stem of the object names: WriteKinds puts "RTWaves1" and "RTWaves2" into the bundle
  // "RTWaves".
  const char* bundle;
  // Not unique in the table: RTDelays and RTAutoDelays both hold RichTextDelayData but fill
  // different maps.
  const char* type;
  size_t (*size)(const RichTextData&);
};
// A macro because a member name cannot be passed as a function argument. The lambda captures
// nothing, so it converts to the plain function pointer that Kind stores.
#define GH_KIND(bundle, type, member) \
  Kind { bundle, type, [](const RichTextData& d) { return d.member.size(); } }
// Positions matter: the tests below use index 3 for RTColors, 7 for RTVoices and 11 for RTQuads,
// and spell out the length 15. Adding or moving a row means changing those numbers too.
const std::vector<Kind> kKinds = {
    GH_KIND("RTWaves", "RichTextWaveData", waves),
    GH_KIND("RTJitters", "RichTextJitterData", jitters),
    GH_KIND("RTDrawAnims", "RichTextDrawAnimData", drawAnims),
    GH_KIND("RTColors", "RichTextColorData", colors),
    GH_KIND("RTGradients", "RichTextGradientData", gradients),
    GH_KIND("RTTextures", "RichTextTextureData", textures),
    GH_KIND("RTDelays", "RichTextDelayData", delays),
    GH_KIND("RTVoices", "RichTextVoiceData", voices),
    GH_KIND("RTFonts", "RichTextFontData", fonts),
    GH_KIND("RTSoundClips", "RichTextSoundClipData", soundClips),
    GH_KIND("RTAudioClips", "RichTextAudioClipData", audioClips),
    GH_KIND("RTQuads", "RichTextQuadData", quads),
    GH_KIND("RTMaterials", "RichTextMaterialData", materials),
    GH_KIND("RTAutoClips", "RichTextAutoClipData", autoClips),
    GH_KIND("RTAutoDelays", "RichTextDelayData", autoDelays),
};
#undef GH_KIND

engine::MaterialDescription Shader(const char* shader) {
  engine::MaterialDescription d;
  d.shader = shader;
  return d;
}

// Maps an asset path to its stored file: "RichText/RTWaves" gives "res/richtext/rtwaves.ab.bytes".
// The same string is the bundle's name, the file written and the key for Count, so all three must
// come from here.
std::string Stored(const std::string& path) { return "res/" + engine::AsciiLower(path) + ".ab.bytes"; }

class RichTextDataTest : public resources_test::ResourceManagerFixture {
 protected:
  RichTextDataTest() { RichTextResources::Install(); }
  // Both are static members of the renderer and outlive the fixture. With the data left in place,
  // the next test's Data() would return it and load nothing.
  ~RichTextDataTest() override {
    RichTextRenderer::data.reset();
    RichTextRenderer::SetFontInitializer(nullptr);
  }

  // With `as_text` the bundle holds a text object under the very name the data would have, so the
  // lookup succeeds and the type check is what fails.
  void WriteData(bool as_text = false) {
    engine::AssetBundleWriter w(Stored(RichTextResources::kDataAsset));
    if (as_text) {
      w.AddText("RichTextData", "not the data");
    } else {
      w.AddDataAsset("RichTextData", "RichTextData");
    }
    WriteFile(w.name(), w.Build());
  }
  // Every kind bundle with two objects of its type, except those named in `skip`.
  void WriteKinds(const std::vector<std::string>& skip = {}) {
    for (const Kind& k : kKinds) {
      // A skipped kind gets no file at all, which differs from a bundle that exists but holds no
      // objects.
      if (std::find(skip.begin(), skip.end(), k.bundle) != skip.end()) continue;
      engine::AssetBundleWriter w(Stored(std::string("RichText/") + k.bundle));
      w.AddDataAsset(std::string(k.bundle) + "1", k.type);
      w.AddDataAsset(std::string(k.bundle) + "2", k.type);
      WriteFile(w.name(), w.Build());
    }
  }
  // One material per mode: a renderer beside a RectTransform is expected to take "UIDefault", one
  // without it "Default".
  void WriteMaterials() {
    engine::AssetBundleWriter w(Stored(RichTextResources::kDefaultMaterials));
    w.AddMaterial("UIDefault", Shader("UI/RichText"));
    w.AddMaterial("Default", Shader("RichText"));
    WriteFile(w.name(), w.Build());
  }
  // Sizes in kKinds order, so one vector comparison shows both how much was loaded and which kind
  // differs.
  std::vector<size_t> Sizes(const RichTextData& d) const {
    std::vector<size_t> out;
    for (const Kind& k : kKinds) out.push_back(k.size(d));
    return out;
  }
};

TEST_F(RichTextDataTest, TheFirstCallLoadsTheDataAndEveryKindLaterCallsLoadNothing) {
  WriteData();
  WriteKinds();
  RichTextData* data = RichTextResources::Data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(RichTextRenderer::data.get(), data);
  // Parentheses, not braces: fifteen entries of 2, where braces would make the two entries 15 and
  // 2.
  EXPECT_EQ(Sizes(*data), std::vector<size_t>(15, 2));
  EXPECT_EQ(data->waves.at("RTWaves1")->name(), "RTWaves1");
  // The last kind of the table, whose type is shared with RTDelays: its objects still land in
  // their own map.
  EXPECT_EQ(data->autoDelays.at("RTAutoDelays2")->TypeName(), "RichTextDelayData");
  EXPECT_EQ(Count(Stored(RichTextResources::kDataAsset)), 1);
  for (const Kind& k : kKinds) EXPECT_EQ(Count(Stored(std::string("RichText/") + k.bundle)), 1) << k.bundle;

  // The same pointer comes back and the counts below stay at 1, so later calls are answered from
  // the stored data.
  EXPECT_EQ(RichTextResources::Data(), data);
  EXPECT_EQ(RichTextResources::Data(), data);
  EXPECT_EQ(Count(Stored(RichTextResources::kDataAsset)), 1);
  for (const Kind& k : kKinds) EXPECT_EQ(Count(Stored(std::string("RichText/") + k.bundle)), 1) << k.bundle;
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(RichTextDataTest, AMissingKindBundleGivesAnEmptyMapAndTheOtherKindsStillLoad) {
  WriteData();
  WriteKinds({"RTVoices"});
  RichTextData* data = RichTextResources::Data();
  ASSERT_NE(data, nullptr);
  std::vector<size_t> expected(15, 2);
  // Index 7 is RTVoices in kKinds; the kinds after it still have two objects, so a failed load
  // does not end the rebuild.
  expected[7] = 0;
  EXPECT_EQ(Sizes(*data), expected);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "\"RichText/RTVoices\" could not be loaded"));
}

TEST_F(RichTextDataTest, AnEmptyKindBundleGivesAnEmptyMap) {
  WriteData();
  // Skipped here and then written without objects: the file loads, there is just nothing in it.
  // Unlike a missing file, this logs no error.
  WriteKinds({"RTQuads"});
  engine::AssetBundleWriter empty(Stored("RichText/RTQuads"));
  WriteFile(empty.name(), empty.Build());
  RichTextData* data = RichTextResources::Data();
  ASSERT_NE(data, nullptr);
  std::vector<size_t> expected(15, 2);
  expected[11] = 0;
  EXPECT_EQ(Sizes(*data), expected);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// An object of another type or a repeated name ends the rebuild at that kind.
class RichTextDataEnds : public RichTextDataTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RichTextDataEnds, AtTheKindWithAForeignObjectOrARepeatedName) {
  const bool repeated = GetParam();
  WriteData();
  // RTColors is left out so that the hand-made bundle below is the one stored at its path.
  WriteKinds({"RTColors"});
  engine::AssetBundleWriter w(Stored("RichText/RTColors"));
  // A valid object comes first, so the failure happens with one entry already read.
  w.AddDataAsset("Red", "RichTextColorData");
  if (repeated) {
    w.AddDataAsset("Red", "RichTextColorData");
  } else {
    w.AddDataAsset("Wave", "RichTextWaveData");
  }
  WriteFile(w.name(), w.Build());
  RichTextData* data = RichTextResources::Data();
  ASSERT_NE(data, nullptr);
  // The three kinds before RTColors are complete. RTColors itself counts 0 although its first
  // "Red" was valid, so the partly read map is not kept, and the kinds after it stay empty.
  EXPECT_EQ(Sizes(*data), (std::vector<size_t>{2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "RichText/RTColors"));
  EXPECT_EQ(Count(Stored("RichText/RTGradients")), -1);  // never asked for
  EXPECT_EQ(RichTextResources::Data(), data);            // cached: not rebuilt again
}

INSTANTIATE_TEST_SUITE_P(Cases, RichTextDataEnds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RepeatedName" : "ForeignType"; });

TEST_F(RichTextDataTest, ADataAssetOfAnotherTypeIsAnErrorAndIsTriedAgain) {
  WriteData(/*as_text=*/true);
  WriteKinds();
  // A failure is not remembered: each of the two calls loads the bundle and logs its own error,
  // hence the 2 errors and 2 loads below.
  EXPECT_EQ(RichTextResources::Data(), nullptr);
  EXPECT_EQ(RichTextResources::Data(), nullptr);
  EXPECT_FALSE(RichTextRenderer::data);
  EXPECT_EQ(log_.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "holds a TextAsset, not a RichTextData"));
  EXPECT_EQ(Count(Stored(RichTextResources::kDataAsset)), 2);  // asked twice
  EXPECT_EQ(Count(Stored("RichText/RTWaves")), -1);            // no rebuild ran
}

// With no file for the data asset both calls return null, and nothing is stored on the renderer.
TEST_F(RichTextDataTest, NoDataAssetReturnsNothing) {
  EXPECT_EQ(RichTextResources::Data(), nullptr);
  EXPECT_EQ(RichTextResources::Data(), nullptr);
  EXPECT_FALSE(RichTextRenderer::data);
}

// One renderer setup and what a single Rebuild should leave. Size and colour change just for a UI
// renderer that has neither font nor material; having either one keeps the 20 and white set
// beforehand.
struct FontCase {
  const char* name;
  bool ui;
  bool has_font;
  bool has_material;
  bool default_font;  // the shared data names one
  float size;         // expected
  engine::Color32 color;
  const char* material;
  bool expect_default_font;  // else the given font or Arial.ttf
};

class RichTextFontInit : public RichTextDataTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(RichTextFontInit, FillsTheMissingFontAndMaterial) {
  const FontCase& c = GetParam();
  WriteData();
  WriteKinds();
  WriteMaterials();
  engine::Font given("Given"), fallback("Fallback");
  engine::Material own("Own", "Custom", {}, {}, {});
  // Data() has to run first so there is a stored object to put the font on. The rebuild later gets
  // that same object, with defaultFont still set.
  if (c.default_font) {
    ASSERT_NE(RichTextResources::Data(), nullptr);
    RichTextRenderer::data->defaultFont = &fallback;
  }
  engine::GameObject* object = engine_.CreateGameObject("Label");
  // The RectTransform is what puts the renderer in UI mode, which the assertion below confirms
  // before anything depends on it.
  if (c.ui) object->AddComponent<engine::RectTransform>();
  auto* r = object->AddComponent<RichTextRenderer>();
  ASSERT_EQ(r->uiMode(), c.ui);
  const engine::Color32 white{255, 255, 255, 255};
  // Start values that differ from the defaults of 32 and grey, so an overwrite shows.
  r->size = 20;
  r->color = white;
  if (c.has_font) r->set_font(&given);
  if (c.has_material) r->set_textMaterial(&own);
  r->Rebuild();
  EXPECT_EQ(r->size, c.size);
  // Red is enough to tell the two colours apart: 50 for grey, 255 for white.
  EXPECT_EQ(r->color.r, c.color.r);
  EXPECT_EQ(r->color.a, c.color.a);
  ASSERT_NE(r->textMaterial(), nullptr);
  EXPECT_EQ(r->textMaterial()->name(), c.material);
  // Order of preference: the renderer's own font, then the default font of the shared data, then
  // the built-in Arial.
  engine::Font* expected_font = c.has_font             ? &given
                                : c.expect_default_font ? &fallback
                                                        : engine::Font::GetBuiltinResource("Arial.ttf");
  EXPECT_EQ(r->font(), expected_font);
  // Filling in the font and material happens within the one rebuild and does not start another.
  EXPECT_EQ(r->rebuildCount(), 1);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

const engine::Color32 kGrey{50, 50, 50, 255};
const engine::Color32 kWhite{255, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextFontInit,
    ::testing::Values(FontCase{"UiBare", true, false, false, true, 32, kGrey, "UIDefault", true},
                      FontCase{"UiWithFont", true, true, false, true, 20, kWhite, "UIDefault", false},
                      FontCase{"UiWithMaterial", true, false, true, true, 20, kWhite, "Own", true},
                      FontCase{"WorldBare", false, false, false, true, 20, kWhite, "Default", true},
                      FontCase{"UiNoDefaultFont", true, false, false, false, 32, kGrey, "UIDefault", false},
                      FontCase{"WorldNoDefaultFont", false, false, false, false, 20, kWhite, "Default", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RichTextDataTest, AMissingDefaultMaterialIsLookedForAgainAtTheNextRebuild) {
  WriteData();
  WriteKinds();
  engine::AssetBundleWriter w(Stored(RichTextResources::kDefaultMaterials));
  // The bundle loads, but a UI renderer asks for "UIDefault", so the lookup by name finds nothing.
  w.AddMaterial("Default", Shader("RichText"));  // no "UIDefault"
  WriteFile(w.name(), w.Build());
  engine::GameObject* object = engine_.CreateGameObject("Label");
  object->AddComponent<engine::RectTransform>();
  auto* r = object->AddComponent<RichTextRenderer>();
  r->Rebuild();
  // The missing material does not stop the rest: size and font below are still filled in.
  EXPECT_EQ(r->textMaterial(), nullptr);
  EXPECT_EQ(r->size, 32);
  EXPECT_EQ(r->font(), engine::Font::GetBuiltinResource("Arial.ttf"));
  EXPECT_EQ(Count(Stored(RichTextResources::kDefaultMaterials)), 1);
  r->size = 12;  // it has a font now: size and colour stay as set
  r->Rebuild();
  EXPECT_EQ(r->textMaterial(), nullptr);
  EXPECT_EQ(r->size, 12);
  // The bundle is asked for a second time because the material is still absent, even though the
  // font is now set.
  EXPECT_EQ(Count(Stored(RichTextResources::kDefaultMaterials)), 2);
}

TEST_F(RichTextDataTest, PrependAndUpperSetTheTextAndRebuild) {
  engine::GameObject* object = engine_.CreateGameObject("Label");
  auto* r = object->AddComponent<RichTextRenderer>();
  RichTextRenderer::SetFontInitializer(nullptr);  // no bundles needed here
  r->set_text("abc");
  // Taken after set_text, so the checks below count only the builds made by the helper calls.
  const int built = r->rebuildCount();
  RichTextExt::PrependText(r, "");
  EXPECT_EQ(r->text(), "abc");
  // An empty prefix leaves the text as it was but still rebuilds; so does a null one, which makes
  // three builds after three calls.
  EXPECT_EQ(r->rebuildCount(), built + 1);
  RichTextExt::PrependText(r, std::nullopt);
  EXPECT_EQ(r->text(), "abc");
  RichTextExt::PrependText(r, "x ");
  EXPECT_EQ(r->text(), "x abc");
  EXPECT_EQ(r->rebuildCount(), built + 3);

  // The literal is split because the "e" would otherwise be read as another hex digit of the
  // escape. The sharp s becomes "SS", so the text grows by a letter, and tag names are upper-cased
  // along with the rest.
  RichTextExt::SetTextUpper(r, "stra\xC3\x9F" "e <wave>hi</wave>");
  EXPECT_EQ(r->text(), "STRASSE <WAVE>HI</WAVE>");
  RichTextExt::SetTextUpper(r, std::nullopt);
  EXPECT_EQ(r->text(), "");
  EXPECT_EQ(r->rebuildCount(), built + 5);
  {
    // ICU's default locale belongs to the whole process, so it is saved here and put back before
    // the check. The Turkish rule for "i" shows that SetTextUpper follows that default.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr"), status);
    RichTextExt::SetTextUpper(r, "i");
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(r->text(), "\xC4\xB0");  // dotted capital I
  }
  RichTextExt::PrependText(nullptr, "x");  // an absent renderer is left alone
}

}  // namespace
}  // namespace AppFramework
