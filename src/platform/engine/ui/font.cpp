/*
 * Keeps the advances of single units and, for dynamic fonts, the set of units counted as held by a
 * glyph texture. Only the number of units decides the texture size; no glyph is drawn into it
 * here. RequestCharactersInTexture does nothing until CreateDynamicTexture has run, and growth
 * swaps in a new blank texture before the listeners of textureRebuilt are told.
 */
#include "platform/engine/ui/font.h"

#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

float Sane(float advance) { return std::isfinite(advance) && advance > 0 ? advance : 0.0f; }

Texture2D* BlankTexture(const std::string& font_name, int width, int height) {
  return new Texture2D(font_name + " Texture", Image::Blank(width, height));
}

}  // namespace

Font::Font(std::string name) : Object(std::move(name)) {}
Font::~Font() = default;

float Font::Advance(char16_t unit) const {
  // Tested before the table, so an advance set for a line break has no effect.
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

Font* Font::GetBuiltinResource(std::string_view file_name) { return file_name == "Arial.ttf" ? Builtin() : nullptr; }

// One event serves all fonts, so a handler must look at its argument to see which font was
// rebuilt.
PersistentEvent<Font*>& Font::textureRebuilt() {
  static PersistentEvent<Font*> event;
  return event;
}

void Font::CreateDynamicTexture(int width, int height) {
  if (width < kGlyphCell || height < kGlyphCell || width > kMaxGlyphTexture || height > kMaxGlyphTexture) {
    throw std::invalid_argument("a glyph texture is at least one cell and at most " +
                                std::to_string(kMaxGlyphTexture) + " pixels on each side");
  }
  glyph_texture_.reset(BlankTexture(name(), width, height));
  own_material_ = std::make_unique<Material>(name() + " Material", "UI/Font", Material::Properties<float>{},
                                             Material::Properties<Color>{}, Material::Properties<Handle<Texture2D>>{});
  own_material_->set_mainTexture(glyph_texture_.get());
  material_ = own_material_.get();
  // The new texture is blank, so units asked for earlier must be requested again.
  glyphs_.clear();
}

void Font::RequestCharactersInTexture(std::u16string_view text) {
  if (!glyph_texture_) return;
  int width = glyph_texture_->width(), height = glyph_texture_->height();
  // Reads the current sizes at every call: 64 x 32 holds 4 x 2 = 8 units, the ninth doubles the
  // height for 16, and the seventeenth doubles the width for 32.
  auto capacity = [&] { return size_t(width / kGlyphCell) * size_t(height / kGlyphCell); };
  bool grown = false;
  for (char16_t unit : text) {
    if (unit == u'\n' || unit == u'\r' || glyphs_.contains(unit)) continue;
    if (glyphs_.size() >= capacity()) {
      if (width <= height && width * 2 <= kMaxGlyphTexture) {
        width *= 2;
      } else if (height * 2 <= kMaxGlyphTexture) {
        height *= 2;
      } else if (width * 2 <= kMaxGlyphTexture) {
        width *= 2;
      } else {
        continue;  // the largest texture is full
      }
      grown = true;
    }
    glyphs_.insert(unit);
  }
  if (!grown) return;
  // The rebuilt texture replaces the old one on the font's own material.
  std::unique_ptr<Texture2D> old = std::move(glyph_texture_);
  glyph_texture_.reset(BlankTexture(name(), width, height));
  if (own_material_) own_material_->set_mainTexture(glyph_texture_.get());
  old.reset();
  // Raised last, so a handler finds the new texture already on the font's own material.
  textureRebuilt().Invoke(this);
}

}  // namespace engine
