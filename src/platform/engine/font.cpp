/*
 * Looks up a unit's advance in the font's override table and falls back to the default advance.
 * Both setters clean the value before storing it, so lookups need no check.
 */
#include "platform/engine/font.h"

#include <cmath>

namespace engine {
namespace {

float Sane(float advance) { return std::isfinite(advance) && advance > 0 ? advance : 0.0f; }

}  // namespace

float Font::Advance(char16_t unit) const {
  // Tested before the table, so an override set for a line break has no effect.
  if (unit == u'\n' || unit == u'\r') return 0;
  auto it = advances_.find(unit);
  return it == advances_.end() ? default_advance_ : it->second;
}

void Font::SetAdvance(char16_t unit, float advance) { advances_[unit] = Sane(advance); }
void Font::set_defaultAdvance(float advance) { default_advance_ = Sane(advance); }

Font* Font::Builtin() {
  static Font* font = new Font("Arial");  // never released: handles to it stay valid
  return font;
}

Font* Font::Named(std::string_view name) { return name == "Arial" ? Builtin() : nullptr; }

}  // namespace engine
