/*
 * Keeps one process-wide list of handles to texts and, given a font, tells the listed live texts
 * that use it to regenerate. That regeneration is private and handed out by a lookup by name,
 * which consults a table of overrides before the built-in operation. Tracking, untracking and
 * counting also prune handles whose text is gone, so the list needs no separate cleanup.
 */
#include "platform/engine/ui/font_update_tracker.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/engine/ui/font.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

std::vector<Handle<ui::Text>>& Texts() {
  static std::vector<Handle<ui::Text>> texts;
  return texts;
}

using Operations = std::map<std::string, std::optional<FontUpdateTracker::StaticOperation>, std::less<>>;

// An entry that holds nullopt is not the same as no entry: it hides the built-in operation, while
// no entry lets the lookup fall through to it.
Operations& Overrides() {
  static Operations overrides;
  return overrides;
}

}  // namespace

std::optional<FontUpdateTracker::StaticOperation> FontUpdateTracker::GetStaticOperation(std::string_view name) {
  if (auto it = Overrides().find(name); it != Overrides().end()) return it->second;
  if (name == "RebuildForFont") {
    return StaticOperation{"RebuildForFont", "void RebuildForFont(engine::Font*)", &FontUpdateTracker::RebuildForFont};
  }
  return std::nullopt;
}

void FontUpdateTracker::OverrideStaticOperation(std::string name, std::optional<StaticOperation> operation) {
  Overrides()[std::move(name)] = std::move(operation);
}

void FontUpdateTracker::RestoreStaticOperations() { Overrides().clear(); }

void FontUpdateTracker::TrackText(ui::Text* text) {
  if (!text) return;
  auto& texts = Texts();
  // Drop texts destroyed without being untracked, then file this one once.
  std::erase_if(texts, [](const Handle<ui::Text>& t) { return !t; });
  if (std::none_of(texts.begin(), texts.end(), [&](const Handle<ui::Text>& t) { return t.get() == text; })) {
    texts.emplace_back(text);
  }
}

void FontUpdateTracker::UntrackText(ui::Text* text) {
  std::erase_if(Texts(), [&](const Handle<ui::Text>& t) { return !t || t.get() == text; });
}

int FontUpdateTracker::trackedTextCount() {
  std::erase_if(Texts(), [](const Handle<ui::Text>& t) { return !t; });
  return static_cast<int>(Texts().size());
}

void FontUpdateTracker::RebuildForFont(Font* font) {
  if (!font) return;
  // A copy: a regeneration may enable, disable or destroy texts.
  const std::vector<Handle<ui::Text>> texts = Texts();
  // Each handle is read only when its turn comes, so a text destroyed by an earlier regeneration
  // in this loop reads as null and is skipped.
  for (const Handle<ui::Text>& handle : texts) {
    ui::Text* text = handle.get();
    if (text && text->font() == font) text->FontTextureChanged();
  }
}

}  // namespace engine
