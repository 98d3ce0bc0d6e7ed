#include "ui/dynamic_font_texture_rebuild_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/font_update_tracker.h"
#include "platform/engine/ui/ui.h"

namespace AppFramework {
namespace {

using engine::Font;
using engine::FontUpdateTracker;
using engine::LogLevel;

constexpr const char* kStartLine = "FontUpdateTracker.RebuildForFont method is: ";

// Counts the mesh builds of the text on its object.
class CountBuilds : public engine::ui::BaseMeshEffect {
 public:
  std::string TypeName() const override { return "CountBuilds"; }
  void ModifyMesh(engine::ui::MeshBuilder&) override { ++builds; }
  int builds = 0;
};

class TrackerTest : public ::testing::Test {
 protected:
  ~TrackerTest() override { FontUpdateTracker::RestoreStaticOperations(); }

  DynamicFontTextureRebuildTracker* AddTracker(const std::string& name = "Tracker") {
    return engine::CreateGameObject(name)->AddComponent<DynamicFontTextureRebuildTracker>();
  }
  // Replaces the rebuild operation by the real one that also records the fonts it was called
  // with, and runs `after` after each call.
  void RecordRebuilds(std::function<void(Font*)> after = {}) {
    auto real = FontUpdateTracker::GetStaticOperation("RebuildForFont");
    ASSERT_TRUE(real);
    FontUpdateTracker::StaticOperation op = *real;
    op.invoke = [this, real = *real, after](Font* font) {
      rebuilt.push_back(font ? font->name() : "<none>");
      real.invoke(font);
      if (after) after(font);
    };
    FontUpdateTracker::OverrideStaticOperation("RebuildForFont", op);
  }
  std::vector<std::string> SizeLines() const {
    std::vector<std::string> out;
    for (const auto& t : log.Texts(LogLevel::Info))
      if (t.rfind("Texture of dynamic font", 0) == 0) out.push_back(t);
    return out;
  }
  static std::unique_ptr<Font> DynamicFont(const std::string& name, int width = 16, int height = 16) {
    auto font = std::make_unique<Font>(name);
    font->CreateDynamicTexture(width, height);
    return font;
  }
  static void Notify(Font* font) { Font::textureRebuilt().Invoke(font); }

  engine::LogCapture log;
  engine::Engine engine;
  std::vector<std::string> rebuilt;
};

TEST_F(TrackerTest, TextGenerationGrowsTheTextureAndTheTextIsRegeneratedOnceAtTheEndOfTheNextFrame) {
  auto font = DynamicFont("Dyn");
  AddTracker();
  engine.Step(0.02f);
  EXPECT_TRUE(log.Contains(LogLevel::Info, std::string(kStartLine) + "void RebuildForFont(engine::Font*)"));

  engine::GameObject* object = engine::CreateGameObject("Label");
  auto* text = object->AddComponent<engine::ui::Text>();
  auto* count = object->AddComponent<CountBuilds>();
  text->set_font(font.get());
  text->rectTransform()->set_sizeDelta({400, 100});
  text->set_text("abc");  // three glyphs: 16x16 (one cell) grows to 32x32
  engine.Step(0.02f);     // built by the rebuild queue; the notice comes during the build
  const int built = count->builds;
  EXPECT_GE(built, 1);
  EXPECT_TRUE(SizeLines().empty());

  engine.Step(0.02f);  // LateUpdate regenerates the text: no new glyph, no second notice
  EXPECT_EQ(count->builds, built + 1);
  EXPECT_EQ(SizeLines(), std::vector<std::string>{"Texture of dynamic font \"Dyn\" is enlarged to 32x32."});
  engine.Step(0.02f);
  EXPECT_EQ(count->builds, built + 1);
  EXPECT_EQ(SizeLines().size(), 1u);
}

TEST_F(TrackerTest, FontsAreRegeneratedOncePerFrameInTheOrderOfTheirFirstNotice) {
  auto a = DynamicFont("A"), b = DynamicFont("B", 32, 16);
  RecordRebuilds();
  AddTracker();
  engine.Step(0.02f);

  Notify(a.get());
  Notify(a.get());
  Notify(b.get());
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"A", "B"}));

  Notify(b.get());
  Notify(a.get());
  Notify(b.get());
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"A", "B", "A", "B"}));
  EXPECT_EQ(SizeLines(), (std::vector<std::string>{"Texture of dynamic font \"A\" is enlarged to 16x16.",
                                                   "Texture of dynamic font \"B\" is enlarged to 32x16.",
                                                   "Texture of dynamic font \"A\" is enlarged to 16x16.",
                                                   "Texture of dynamic font \"B\" is enlarged to 32x16."}));

  // A quiet frame does nothing and logs nothing.
  const size_t lines = log.Lines().size();
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt.size(), 4u);
  EXPECT_EQ(log.Lines().size(), lines);
}

TEST_F(TrackerTest, DestroyedAbsentAndTexturelessFontsLogNoSize) {
  auto gone = DynamicFont("Gone");
  Font plain("Plain");  // no material at all
  Font bare("Bare");    // a material without main texture
  engine::Material material("M", "UI/Default", {}, {}, {});
  bare.set_material(&material);
  RecordRebuilds();
  AddTracker();
  engine.Step(0.02f);

  Notify(gone.get());
  Notify(&plain);
  Notify(&bare);
  gone.reset();  // destroyed before the end of the frame: skipped silently
  log.Clear();
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"Plain", "Bare"}));
  EXPECT_TRUE(log.Lines().empty());
  engine.Step(0.02f);  // their marks were cleared
  EXPECT_EQ(rebuilt.size(), 2u);

  // A notice for an absent font: the destroyed font's record matches it.
  Notify(nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"You need a actual font to validate!"});
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt.size(), 2u);
}

TEST_F(TrackerTest, WithoutTheRebuildOperationNothingIsEverRegenerated) {
  FontUpdateTracker::OverrideStaticOperation("RebuildForFont", std::nullopt);
  auto font = DynamicFont("Dyn");
  engine::GameObject* object = engine::CreateGameObject("Label");
  auto* text = object->AddComponent<engine::ui::Text>();
  auto* count = object->AddComponent<CountBuilds>();
  text->set_font(font.get());
  AddTracker();
  engine.Step(0.02f);
  EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{kStartLine});
  const int built = count->builds;
  for (int i = 0; i < 3; ++i) {
    Notify(font.get());
    engine.Step(0.02f);
  }
  EXPECT_EQ(count->builds, built);
  EXPECT_TRUE(SizeLines().empty());
  DynamicFontTextureRebuildTracker* tracker = DynamicFontTextureRebuildTracker::instance.get();
  ASSERT_NE(tracker, nullptr);
  ASSERT_EQ(tracker->trackedFonts().size(), 1u);  // notices are still recorded
  EXPECT_TRUE(tracker->trackedFonts()[0].NeedsRebuild());
}

TEST_F(TrackerTest, ASecondTrackerDestroysItsObjectUntilTheFirstIsGone) {
  const int listeners = Font::textureRebuilt().listenerCount();
  DynamicFontTextureRebuildTracker* first = AddTracker("First");
  engine.Step(0.02f);
  EXPECT_EQ(DynamicFontTextureRebuildTracker::instance.get(), first);

  engine::GameObject* second_object = engine::CreateGameObject("Second");
  engine::Handle<engine::GameObject> second_handle(second_object);
  second_object->AddComponent<DynamicFontTextureRebuildTracker>();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "There is only one DynamicFontTextureRebuildTracker instance allowed!"));
  engine.Step(0.02f);  // its start pass comes before its destruction: it stays unsubscribed
  EXPECT_FALSE(second_handle);
  EXPECT_EQ(DynamicFontTextureRebuildTracker::instance.get(), first);
  EXPECT_EQ(Font::textureRebuilt().listenerCount(), listeners + 1);
  size_t start_lines = 0;
  for (const auto& t : log.Texts(LogLevel::Info)) start_lines += t.rfind(kStartLine, 0) == 0;
  EXPECT_EQ(start_lines, 1u);

  engine::Destroy(first->gameObject());
  engine.Step(0.02f);
  EXPECT_EQ(Font::textureRebuilt().listenerCount(), listeners);  // destruction unsubscribes
  EXPECT_FALSE(DynamicFontTextureRebuildTracker::instance);

  log.Clear();
  DynamicFontTextureRebuildTracker* third = AddTracker("Third");
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(DynamicFontTextureRebuildTracker::instance.get(), third);
}

TEST_F(TrackerTest, NoticesDuringTheRegenerationAreKept) {
  auto a = DynamicFont("A"), b = DynamicFont("B"), c = DynamicFont("C");
  bool once = true;
  // Regenerating A's texts grows A's texture again and, the first time, also C's (a font the
  // tracker has not seen yet: it is appended while the list is walked).
  RecordRebuilds([&](Font* font) {
    if (font != a.get() || !once) return;
    once = false;
    Notify(c.get());
    Notify(a.get());
  });
  AddTracker();
  engine.Step(0.02f);

  Notify(a.get());
  Notify(b.get());
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"A", "B", "C"}));
  engine.Step(0.02f);  // A's second growth is regenerated in the next frame
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"A", "B", "C", "A"}));
  engine.Step(0.02f);
  EXPECT_EQ(rebuilt.size(), 4u);
}

}  // namespace
}  // namespace AppFramework
