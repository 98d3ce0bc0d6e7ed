// The UI text widget (ui.h).
#include <cmath>
#include <utility>

#include "platform/engine/base/utf16.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/font_update_tracker.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace ui {
namespace {

// Stores the value and returns true only if it differs, so that callers can skip the dirty marks
// for a write that changes nothing.
template <class T>
bool Change(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

std::string Text::text() const { return Utf16ToUtf8(text_); }

void Text::set_text(std::string_view utf8) { set_text(Utf8ToUtf16(utf8)); }

void Text::set_text(std::u16string text) {
  if (text == text_) return;
  text_ = std::move(text);
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::set_font(Font* font) {
  // get() can give null while the handle is not empty. Setting null must then still go through, or
  // the stale handle would stay; the second half of the test lets that case pass.
  if (font == font_data_.font.get() && !(font == nullptr && !font_data_.font.empty())) return;
  font_data_.font = Handle<Font>(font);
  SetAllDirty();
}

// Each setter made here marks both the mesh and the layout, since these values can change the
// text's measured size as well as its glyph quads. An unchanged value marks neither.
#define GH_TEXT_SETTER(name, Type, field)        \
  void Text::name(Type value) {                  \
    if (!Change(font_data_.field, value)) return; \
    SetVerticesDirty();                          \
    SetLayoutDirty();                            \
  }
GH_TEXT_SETTER(set_fontSize, int, fontSize)
GH_TEXT_SETTER(set_fontStyle, FontStyle, fontStyle)
GH_TEXT_SETTER(set_alignment, TextAnchor, alignment)
GH_TEXT_SETTER(set_supportRichText, bool, richText)
GH_TEXT_SETTER(set_horizontalOverflow, HorizontalWrapMode, horizontalOverflow)
GH_TEXT_SETTER(set_verticalOverflow, VerticalWrapMode, verticalOverflow)
GH_TEXT_SETTER(set_lineSpacing, float, lineSpacing)
GH_TEXT_SETTER(set_resizeTextForBestFit, bool, bestFit)
#undef GH_TEXT_SETTER

float Text::pixelsPerUnit() const {
  // Screen pixels per UI unit. The generator works in pixels, so its results are divided by this
  // factor to return to units.
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = font_data_.font;
  s.color = color();
  s.fontSize = font_data_.fontSize;
  s.lineSpacing = font_data_.lineSpacing;
  s.richText = font_data_.richText;
  s.scaleFactor = pixelsPerUnit();
  s.fontStyle = font_data_.fontStyle;
  s.textAnchor = font_data_.alignment;
  s.alignByGeometry = font_data_.alignByGeometry;
  s.resizeTextForBestFit = font_data_.bestFit;
  s.resizeTextMinSize = font_data_.minSize;
  s.resizeTextMaxSize = font_data_.maxSize;
  s.horizontalOverflow = font_data_.horizontalOverflow;
  s.verticalOverflow = font_data_.verticalOverflow;
  s.generationExtents = extents;
  RectTransform* rt = rectTransform();
  s.pivot = rt ? rt->pivot() : Vector2(0.5f, 0.5f);
  return s;
}

float Text::preferredWidth() const {
  TextGenerationSettings s = GetGenerationSettings({0, 0});
  return layout_generator_.GetPreferredWidth(text_, s) / pixelsPerUnit();
}

float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  // The rectangle's width decides where lines wrap and so how many there are; the height has no
  // part in the result. Measuring uses layout_generator_, which leaves the vertices held by
  // generator_ alone.
  TextGenerationSettings s = GetGenerationSettings({r.width, 0});
  return layout_generator_.GetPreferredHeight(text_, s) / pixelsPerUnit();
}

void Text::OnEnable() {
  Graphic::OnEnable();
  FontUpdateTracker::TrackText(this);
}

void Text::OnDisable() {
  // Undone in the reverse order of OnEnable: tracking ends before the base class disables the
  // graphic.
  FontUpdateTracker::UntrackText(this);
  Graphic::OnDisable();
}

void Text::FontTextureChanged() {
  if (disable_font_texture_rebuilt_callback_ || !isActiveAndEnabled()) return;
  UpdateGeometry();
}

void Text::OnPopulateMesh(MeshBuilder& builder) {
  builder.Clear();
  if (!font()) return;
  // Populate asks the font for its glyphs, which may change the font texture and send a notice.
  // FontTextureChanged would answer it by building the geometry again in the middle of this build,
  // so this text ignores notices until the function returns.
  IgnoreFontTextureNotice ignore(*this);
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  generator_.Populate(text_, GetGenerationSettings({r.width, r.height}));
  AddGlyphQuads(builder, generator_.verts(), scratch_);
}

void Text::AddGlyphQuads(MeshBuilder& builder, const std::vector<UIVertex>& verts,
                         std::array<UIVertex, 4>& scratch) const {
  builder.Clear();
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  Vector2 pivot = TextAnchorPivot(font_data_.alignment);
  // The point of the rectangle the text is aligned to, for example its centre for a middle-centre
  // alignment. The shift that pixel adjustment gives this one point is applied to all vertices, so
  // the glyphs keep their distances from each other.
  Vector2 reference{r.xMin() + (r.xMax() - r.xMin()) * pivot.x, r.yMin() + (r.yMax() - r.yMin()) * pivot.y};
  Vector2 adjusted = PixelAdjustPoint(reference);
  float dx = adjusted.x - reference.x, dy = adjusted.y - reference.y;
  float unit = 1.0f / pixelsPerUnit();
  // The generator ends its vertices with an extra invisible quad, which is not drawn: two units
  // give 12 vertices, of which 8 are used. The cast comes before the subtraction, so an empty list
  // gives -4 and no loop instead of a huge unsigned count.
  int count = static_cast<int>(verts.size()) - 4;
  for (int i = 0; i < count; ++i) {
    UIVertex& v = scratch[static_cast<size_t>(i & 3)];
    v = verts[static_cast<size_t>(i)];
    v.position.x *= unit;
    v.position.y *= unit;
    v.position.z *= unit;
    if (dx != 0 || dy != 0) {
      v.position.x += dx;
      v.position.y += dy;
    }
    // `scratch` is refilled for each quad and handed over once its fourth corner is in place.
    if ((i & 3) == 3) builder.AddUIVertexQuad(scratch);
  }
}

}  // namespace ui
}  // namespace engine
