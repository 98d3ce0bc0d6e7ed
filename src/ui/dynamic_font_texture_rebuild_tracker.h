#pragma once
// DynamicFontTextureRebuildTracker: one per running game (a scene places it). It listens for
// the engine's notice that a dynamic font's glyph texture was rebuilt (Font::textureRebuilt,
// raised while texts are generated), remembers the fonts, and once a frame, in LateUpdate
// (after all updates, before the UI rebuild queue), makes the UI text system regenerate every
// text that uses such a font, once per font however many notices arrived, logging
//   Texture of dynamic font "<name>" is enlarged to <width>x<height>.
// with the size of the font material's main texture after the regeneration.
//
// The regeneration is the text layer's "RebuildForFont" operation, looked up once at start
// through the font-update tracker (font_update_tracker.h) and logged as
//   FontUpdateTracker.RebuildForFont method is: <its printed signature, or nothing>
// Without it the tracker records notices and never regenerates anything.
//
// Only the first tracker counts: a tracker that wakes while `instance` is live logs an error
// and destroys its whole object; it never subscribes. A tracker whose object is destroyed
// counts as absent, so a later one is accepted.
//
// Details:
//   - fonts are walked in the order of their first notice ever; a notice that arrives during
//     the regeneration (a texture growing again) is kept: a font's mark is cleared before its
//     texts regenerate, and a font first seen during the walk is handled in the same walk;
//   - a font without material or main texture is regenerated without a size line;
//   - a font destroyed before the end of the frame is skipped silently.
// Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/font_update_tracker.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class DynamicFontTextureRebuildTracker : public engine::Component {
 public:
  class TrackedFont {
   public:
    explicit TrackedFont(engine::Font* font);
    engine::Font* font() const { return font_.get(); }
    bool rebuilt = false;
    bool NeedsRebuild() const { return rebuilt && font_.get() != nullptr; }
    void Validate();

   private:
    engine::Handle<engine::Font> font_;
  };

  DynamicFontTextureRebuildTracker() = default;
  std::string TypeName() const override { return "DynamicFontTextureRebuildTracker"; }

  // The accepted tracker; absent once its object is destroyed.
  static engine::Handle<DynamicFontTextureRebuildTracker> instance;

  // The notice's handler.
  void OnFontTextureRebuilt(engine::Font* font);

  const std::vector<TrackedFont>& trackedFonts() const { return tracked_fonts_; }
  const std::optional<engine::FontUpdateTracker::StaticOperation>& rebuildMethod() const { return rebuild_method_; }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::vector<TrackedFont> tracked_fonts_;
  std::optional<engine::FontUpdateTracker::StaticOperation> rebuild_method_;
  bool rejected_ = false;
  int listener_ = 0;  // 0: not subscribed
};

// Describes the tracker in the class table (no saved fields).
void DescribeDynamicFontTextureRebuildTracker(engine::ClassTable& table);

}  // namespace AppFramework
