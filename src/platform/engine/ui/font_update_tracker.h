#pragma once
// The UI text system's internal font-update tracker: the enabled texts (ui::Text and every
// text derived from it) filed while they are enabled on an active object, and the per-font
// regeneration of their glyph geometry.
//
// The regeneration is one of the text layer's non-public operations, reached the way engine
// code reaches such operations: by name through GetStaticOperation, which returns a copy of
// the operation (its name, its printed signature and the call) or nothing. The tracker offers
//   "RebuildForFont"  void RebuildForFont(engine::Font*): every filed text whose font is the
//                     given one regenerates its glyph geometry now (Text::FontTextureChanged;
//                     a text that is building its own mesh at that moment ignores it).
// A font that is absent matches no text.
//
// Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Font;
namespace ui {
class Text;
}

class FontUpdateTracker {
 public:
  struct StaticOperation {
    std::string name;
    std::string signature;  // as engine code prints it, e.g. "void RebuildForFont(engine::Font*)"
    std::function<void(Font*)> invoke;
  };

  // The named operation, or nothing when the text layer has none of that name.
  static std::optional<StaticOperation> GetStaticOperation(std::string_view name);
  // Replaces the operation of that name, or removes it with nullopt. The lookup above then
  // finds the replacement or nothing: for code that has to run against a text layer without
  // the operation. RestoreStaticOperations puts the text layer's own operations back.
  static void OverrideStaticOperation(std::string name, std::optional<StaticOperation> operation);
  static void RestoreStaticOperations();

  // Filing of texts (ui::Text's enable and disable).
  static void TrackText(ui::Text* text);
  static void UntrackText(ui::Text* text);
  static int trackedTextCount();

 private:
  static void RebuildForFont(Font* font);
};

}  // namespace engine
