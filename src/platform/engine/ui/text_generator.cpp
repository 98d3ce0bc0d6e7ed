/*
 * Breaks UTF-16 text into lines and turns it into coloured quads, or measures it, in pixels.
 * Layout does the common work: it fills hidden_, advances_ and lines_, which Populate and the two
 * measuring methods read right after calling it. A later call overwrites these buffers, so their
 * contents belong to the last text laid out. The vertices change only in Populate.
 */
#include "platform/engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr std::u16string_view kOpenMarkup = u"<material=";
constexpr std::u16string_view kCloseMarkup = u"</material>";

// Space separators and the tab, without the non-breaking ones.
bool IsBreakingSpace(char16_t c) {
  // U+2007 lies inside the range of spaces but does not break, so it is left out here and listed
  // with the non-breaking ones.
  return c == u' ' || c == u'\t' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
         c == 0x3000;
}
bool IsNonBreakingSpace(char16_t c) { return c == 0x00A0 || c == 0x2007 || c == 0x202F; }
bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

// Marks the units of material markup (see the header comment). Linear: each search for ">"
// starts after the previous tag, and once no ">" is left no opening tag can close.
void MarkHidden(std::u16string_view text, std::vector<bool>& hidden) {
  hidden.assign(text.size(), false);
  bool any_close_left = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'<') continue;
    std::u16string_view rest = text.substr(i);
    size_t end = std::u16string_view::npos;
    if (rest.starts_with(kCloseMarkup)) {
      end = i + kCloseMarkup.size() - 1;
    } else if (any_close_left && rest.starts_with(kOpenMarkup)) {
      // In "<material=1>ab</material>" the opening tag hides units 0 to 11 and the closing tag
      // units 14 to 24, leaving "ab" visible. An opening tag without ">" stays ordinary text.
      end = text.find(u'>', i + kOpenMarkup.size());
      if (end == std::u16string_view::npos) any_close_left = false;
    }
    if (end == std::u16string_view::npos) continue;
    for (size_t k = i; k <= end; ++k) hidden[k] = true;
    i = end;
  }
}

}  // namespace

// Maps the nine anchors, row by row from the upper left, to fractions of the rectangle with y
// pointing up: 5 is row 1, column 2 and gives (1, 0.5). A number outside 0 to 8 counts as upper
// left.
Vector2 TextAnchorPivot(TextAnchor anchor) {
  int a = static_cast<int>(anchor);
  if (a < 0 || a > 8) a = 0;
  static constexpr float kX[3] = {0, 0.5f, 1};
  static constexpr float kY[3] = {1, 0.5f, 0};
  return {kX[a % 3], kY[a / 3]};
}

void TextGenerator::Layout(std::u16string_view text, const TextGenerationSettings& settings, bool wrap) {
  const Font* font = settings.font.get();
  const float s = static_cast<float>(settings.fontSize) * settings.scaleFactor;
  const float width = settings.generationExtents.x * settings.scaleFactor;
  // Tolerance for rounding, so that a line which just fills the width is not wrapped because of a
  // tiny excess.
  const float slack = std::abs(s) * 1e-4f;
  std::vector<bool>& hidden = hidden_;
  if (settings.richText)
    MarkHidden(text, hidden);
  else
    hidden.assign(text.size(), false);
  advances_.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    float a = hidden[i] || !font ? 0.0f : font->Advance(text[i]) * s;
    // Negative and non-finite advances become 0, so the pen never moves backwards and one bad
    // glyph cannot spoil the rest of the line.
    advances_[i] = std::isfinite(a) && a > 0 ? a : 0.0f;
  }

  lines_.clear();
  auto close_line = [&](size_t start, size_t end) {
    Line line{start, end, 0};
    float x = 0;
    for (size_t k = start; k < end; ++k) {
      x += advances_[k];
      // Trailing spaces and line breaks stay in the line's range but do not count in its width, so
      // they do not shift centred or right-aligned text.
      if (!IsBreakingSpace(text[k]) && !IsLineBreak(text[k])) line.width = x;
    }
    lines_.push_back(line);
  };
  size_t line_start = 0, last_break = 0, i = 0;
  float x = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    float a = advances_[i];
    if (c == u'\n') {
      close_line(line_start, i + 1);
      // The break belongs to the line it ends. A text that ends in a newline therefore gets one
      // more, empty line.
      line_start = last_break = ++i;
      x = 0;
      continue;
    }
    if (IsBreakingSpace(c)) {
      x += a;
      last_break = ++i;
      continue;
    }
    // The test on `i` leaves at least one unit on each line, so the loop moves on even when a
    // single glyph is wider than the box. Units without width, such as hidden markup, never cause
    // a wrap.
    if (wrap && a > 0 && i > line_start && x + a > width + slack) {
      // Cuts after the last space, or in mid-word if the line has none, and measures again from
      // the cut. With a width of 50 and advances of 10, "abc defg" overflows at "e"; the cut falls
      // at 4, giving "abc " and "defg".
      size_t cut = last_break > line_start ? last_break : i;
      close_line(line_start, cut);
      line_start = last_break = i = cut;
      x = 0;
      continue;
    }
    x += a;
    ++i;
  }
  // Closes the last line even when it is empty, so there is at least one line for any text.
  close_line(line_start, text.size());
}

bool TextGenerator::Populate(std::u16string_view text, const TextGenerationSettings& settings) {
  verts_.clear();
  visible_units_ = 0;
  line_count_ = 0;
  // Without a font there are no vertices at all, not even the closing quad.
  if (!settings.font) return false;
  // A dynamic font puts the glyphs into its texture first (it may grow and tell so, font.h).
  settings.font->RequestCharactersInTexture(text);
  const float scale = settings.scaleFactor;
  const float s = static_cast<float>(settings.fontSize) * scale;
  const float width = settings.generationExtents.x * scale;
  const float height = settings.generationExtents.y * scale;
  Layout(text, settings, settings.horizontalOverflow == HorizontalWrapMode::Wrap && width > 0);

  const float line_height = s * settings.lineSpacing;
  size_t kept = lines_.size();
  if (settings.verticalOverflow == VerticalWrapMode::Truncate && line_height > 0) {
    // Only whole lines are kept: a height of 50 with lines of 20 keeps 2. The small addition saves
    // a line that rounding would drop, and a negative height keeps none.
    double fit = std::floor((static_cast<double>(height) + line_height * 1e-4) / line_height);
    kept = std::min(kept, static_cast<size_t>(std::max(0.0, fit)));
  }
  const Vector2 anchor = TextAnchorPivot(settings.textAnchor);
  const float left = -settings.pivot.x * width;
  const float bottom = -settings.pivot.y * height;
  const float block = static_cast<float>(kept) * line_height;
  // The origin is the pivot, with y pointing up. For a height of 100, a block of 40 and a pivot at
  // 0.5, `bottom` is -50 and the first line starts at 50 for an upper anchor, 20 for a middle one
  // and -10 for a lower one.
  const float top = bottom + block + (height - block) * anchor.y;

  const Color32 ink = Color32::From(settings.color);
  const Color32 clear{ink.r, ink.g, ink.b, 0};
  verts_.reserve(4 * (kept ? lines_[kept - 1].end : 0) + 4);
  float pen_x = left + width * anchor.x, pen_y = top;
  auto quad = [&](float x0, float x1, float y, Color32 color) {
    verts_.push_back(ui::UIVertex::Simple(Vector3(x0, y), color, {0, 1}));
    verts_.push_back(ui::UIVertex::Simple(Vector3(x1, y), color, {1, 1}));
    verts_.push_back(ui::UIVertex::Simple(Vector3(x1, y - s), color, {1, 0}));
    verts_.push_back(ui::UIVertex::Simple(Vector3(x0, y - s), color, {0, 0}));
  };
  for (size_t j = 0; j < kept; ++j) {
    const Line& line = lines_[j];
    pen_y = top - static_cast<float>(j) * line_height;
    pen_x = left + (width - line.width) * anchor.x;
    for (size_t k = line.start; k < line.end; ++k) {
      char16_t c = text[k];
      // Spaces, breaks and hidden markup still get a quad, with zero alpha, so the four vertices
      // of unit k start at index 4 * k.
      bool blank = IsBreakingSpace(c) || IsNonBreakingSpace(c) || IsLineBreak(c) || hidden_[k];
      quad(pen_x, pen_x + advances_[k], pen_y, blank ? clear : ink);
      pen_x += advances_[k];
    }
  }
  // The closing quad has no width and marks the pen's place after the last kept unit. It is added
  // even when no line is kept, so a reader can drop the last four vertices after any successful
  // call.
  quad(pen_x, pen_x, pen_y, clear);
  visible_units_ = kept ? static_cast<int>(lines_[kept - 1].end) : 0;
  line_count_ = static_cast<int>(kept);
  return true;
}

float TextGenerator::GetPreferredWidth(std::u16string_view text, const TextGenerationSettings& settings) {
  if (!settings.font) return 0;
  // Measured without wrapping, so only line breaks in the text end a line and the extents do not
  // matter.
  Layout(text, settings, false);
  float widest = 0;
  for (const Line& line : lines_) widest = std::max(widest, line.width);
  return widest;
}

float TextGenerator::GetPreferredHeight(std::u16string_view text, const TextGenerationSettings& settings) {
  if (!settings.font) return 0;
  const float width = settings.generationExtents.x * settings.scaleFactor;
  Layout(text, settings, settings.horizontalOverflow == HorizontalWrapMode::Wrap && width > 0);
  // Counts all lines, whatever the vertical overflow mode: 3 lines of size 20 at scale 2 and
  // spacing 1 give 120 pixels.
  return static_cast<float>(lines_.size()) * static_cast<float>(settings.fontSize) * settings.scaleFactor *
         settings.lineSpacing;
}

}  // namespace engine
