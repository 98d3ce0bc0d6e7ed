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
// Main thread only.
#include <string>
#include <unordered_map>

#include "platform/engine/object.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Font final : public Object {
 public:
  explicit Font(std::string name = "Font") : Object(std::move(name)) {}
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

 private:
  float default_advance_ = 0.5f;
  std::unordered_map<char16_t, float> advances_;
};

}  // namespace engine
