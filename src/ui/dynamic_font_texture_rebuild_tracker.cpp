/*
 * Collects font texture notices as marks on a list and works them off in LateUpdate. Awake has to
 * settle which tracker is accepted before Start subscribes, because Start relies on the rejection
 * flag. OnFontTextureRebuilt only marks or appends a record; the regeneration itself waits for
 * LateUpdate, which runs the operation Start looked up.
 */
#include "ui/dynamic_font_texture_rebuild_tracker.h"

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"

namespace AppFramework {

engine::Handle<DynamicFontTextureRebuildTracker> DynamicFontTextureRebuildTracker::instance;

DynamicFontTextureRebuildTracker::TrackedFont::TrackedFont(engine::Font* font) : font_(font) { Validate(); }

// Without a live font the mark is cleared, so LateUpdate passes over the record.
void DynamicFontTextureRebuildTracker::TrackedFont::Validate() {
  if (!font_) {
    rebuilt = false;
    engine::Log::Warning("You need a actual font to validate!");
    return;
  }
  rebuilt = true;
}

void DynamicFontTextureRebuildTracker::Awake() {
  if (instance && instance.get() != this) {
    engine::Log::Error("There is only one DynamicFontTextureRebuildTracker instance allowed!");
    rejected_ = true;
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
}

void DynamicFontTextureRebuildTracker::Start() {
  // A rejected tracker may still see its first frame before its object goes: it stays out.
  if (rejected_) return;
  // The callback captures this, so OnDestroy has to remove it before the tracker goes away.
  listener_ = engine::Font::textureRebuilt().AddListener([this](engine::Font* font) { OnFontTextureRebuilt(font); });
  rebuild_method_ = engine::FontUpdateTracker::GetStaticOperation("RebuildForFont");
  engine::Log::Info("FontUpdateTracker.RebuildForFont method is: " +
                    (rebuild_method_ ? rebuild_method_->signature : std::string()));
}

void DynamicFontTextureRebuildTracker::OnFontTextureRebuilt(engine::Font* font) {
  const engine::Handle<engine::Font> notified(font);
  for (TrackedFont& tracked : tracked_fonts_) {
    if (engine::Handle<engine::Font>(tracked.font()) == notified) {
      tracked.Validate();
      return;
    }
  }
  tracked_fonts_.emplace_back(font);
}

void DynamicFontTextureRebuildTracker::LateUpdate() {
  if (!rebuild_method_ || !rebuild_method_->invoke) return;
  // By index, and the record read afresh after each call: a regeneration may raise notices
  // that append to the list.
  for (size_t i = 0; i < tracked_fonts_.size(); ++i) {
    if (!tracked_fonts_[i].NeedsRebuild()) continue;
    engine::Handle<engine::Font> font(tracked_fonts_[i].font());
    // Cleared before the call so that a notice raised during it is not lost. If record 0 is marked
    // again while its own texts regenerate, the index still moves on to 1 and record 0 waits for
    // the next LateUpdate.
    tracked_fonts_[i].rebuilt = false;
    rebuild_method_->invoke(font.get());
    // The font is fetched again through the handle, since the call may have destroyed it.
    engine::Font* f = font.get();
    engine::Material* material = f ? f->material() : nullptr;
    engine::Texture2D* texture = material ? material->mainTexture() : nullptr;
    if (!texture) continue;
    engine::Log::Info("Texture of dynamic font \"" + f->name() + "\" is enlarged to " +
                      std::to_string(texture->width()) + "x" + std::to_string(texture->height()) + ".");
  }
}

void DynamicFontTextureRebuildTracker::OnDestroy() {
  // A rejected tracker never subscribed, so its listener_ is still 0 and nothing is removed.
  if (listener_ != 0) engine::Font::textureRebuilt().RemoveListener(listener_);
  listener_ = 0;
}

void DescribeDynamicFontTextureRebuildTracker(engine::ClassTable& table) {
  table.Describe<DynamicFontTextureRebuildTracker, engine::Component>("DynamicFontTextureRebuildTracker")
      .ScriptModule("AppFramework");
}

}  // namespace AppFramework
