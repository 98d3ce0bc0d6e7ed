#pragma once
// Fonts of UI texts, with synthetic metrics: there is no font rasteriser, so a font is a
// table of advances that makes every glyph position computable by hand.
//
// Metrics of a font at size s (the generator's size: font size times scale factor):
//   - every UTF-16 unit advances the pen by advance(unit) x s, where advance is 0.5 unless
//     the font overrides it for that unit (SetAdvance; defaultAdvance changes the 0.5);
//     line feed U+000A and carriage return U+000D always advance 0;
//   - a line is s x lineSpacing high; a unit's quad is its advance wide and s high, from the
//     top of its line down;
//   - no kerning, no ligatures: each UTF-16 unit, surrogate halves included, is laid out on
//     its own.
// So at size 20 every unit is 10 wide and 20 high, and "ab" on the first line of an
// upper-left text puts b's quad at x 10..20, y 0..-20 from the rectangle's top-left corner.
//
// Font::Builtin() is the font that scene files name "Arial"; it lives for the process.
//
// Glyph texture (dynamic fonts). A font made dynamic with CreateDynamicTexture(w, h) owns a
// material, "<font name> Material", whose main texture holds its glyphs: one cell of
// kGlyphCell x kGlyphCell pixels per distinct UTF-16 unit ever asked for. Text generation
// asks for the units it lays out (RequestCharactersInTexture); when they no longer fit, the
// texture is rebuilt larger (width and height doubled in turn, width first, up to
// kMaxGlyphTexture) and textureRebuilt() is raised with the font, during that generation.
// A font that is not dynamic has no glyph texture and never raises it; set_material gives a
// font a material someone else owns (a font may have no material at all).
// Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/persistent_event.h"
#include "platform/engine/objects/object.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Font final : public Object {
 public:
  explicit Font(std::string name = "Font");
  ~Font() override;
  std::string TypeName() const override { return "Font"; }

  // The advance of a unit in units of the font size (see the header comment).
  float Advance(char16_t unit) const;
  // Overrides one unit's advance (a value that is not finite or below 0 counts as 0).
  void SetAdvance(char16_t unit, float advance);
  float defaultAdvance() const { return default_advance_; }
  void set_defaultAdvance(float advance);

  // The built-in font (see the header comment).
  static Font* Builtin();
  // The font a scene file names: "Arial" (the built-in font), else nullptr.
  static Font* Named(std::string_view name);
  // The engine's built-in font resource by its file name: "Arial.ttf" is Builtin(), any other
  // name nullptr.
  static Font* GetBuiltinResource(std::string_view file_name);

  // ---- glyph texture (see the header comment)
  static constexpr int kGlyphCell = 16;
  static constexpr int kMaxGlyphTexture = 4096;
  // The material the font's glyphs are drawn with: its own (dynamic fonts), the one given to
  // set_material, or nullptr.
  Material* material() const { return material_.get(); }
  void set_material(Handle<Material> material) { material_ = std::move(material); }
  // Makes the font dynamic with an empty glyph texture of that size (each side at least one
  // cell, at most kMaxGlyphTexture). Throws std::invalid_argument outside those bounds.
  void CreateDynamicTexture(int width, int height);
  // Puts the units of `text` (line breaks aside) into the glyph texture, growing it when they
  // do not fit. Nothing for a font that is not dynamic. Units that no longer fit into the
  // largest texture are left out (drawn without a glyph).
  void RequestCharactersInTexture(std::u16string_view text);
  // Raised with the font whenever its glyph texture was rebuilt. Handlers may subscribe and
  // unsubscribe at any time, also while it is being raised (persistent_event.h).
  static PersistentEvent<Font*>& textureRebuilt();

 private:
  float default_advance_ = 0.5f;
  std::unordered_map<char16_t, float> advances_;
  Handle<Material> material_;
  std::unique_ptr<Material> own_material_;
  std::unique_ptr<Texture2D> glyph_texture_;
  std::unordered_set<char16_t> glyphs_;
};

}  // namespace engine
