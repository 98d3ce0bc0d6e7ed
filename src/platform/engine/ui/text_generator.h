#pragma once
// The text generator of UI texts: lays a UTF-16 string out with a font's synthetic metrics
// (font.h) and produces one quad per unit.
//
// Vertex list after Populate, for a string of n units of which the first k are laid out
// (k = n unless lines were cut, see below): 4 vertices per unit, in string order, then 4
// trailing vertices that belong to no unit (a zero-wide quad at the pen after the last laid
// unit, on its line), so 4k + 4 in all. A unit's corners come in the order top-left,
// top-right, bottom-right, bottom-left. Positions are in generator units (local units times
// the settings' scaleFactor) relative to the pivot of the rectangle; z is 0. Every vertex has
// the settings' colour, except that white space, line breaks and hidden markup are fully
// transparent (alpha 0): they are laid out but show nothing.
//
// Layout, with s = fontSize x scaleFactor, W x H = generationExtents x scaleFactor:
//   - units advance the pen as the font says; a line feed ends the line (it stays the last
//     unit of its line, zero wide);
//   - horizontalOverflow Wrap (with W > 0): a unit that would end past W (and is not the first
//     of its line) moves to a new line together with the rest of its word: the line breaks
//     after the last breaking space of the line, or right before the unit when there is none.
//     Breaking spaces are the space separators and the tab, except the non-breaking ones
//     U+00A0, U+2007 and U+202F; they never move to a new line themselves (they hang past the
//     edge). Overflow: only line feeds break lines;
//   - lines are s x lineSpacing high, the first one's top at the top of the text block;
//     verticalOverflow Truncate keeps only the lines that fit in H entirely and drops every
//     unit after them (whole trailing units); Overflow keeps all;
//   - textAnchor places the block: horizontally each line by its width without trailing
//     white space (left, centre, right: x fraction 0, 0.5, 1 of the free room), vertically the
//     block of kept lines (upper, middle, lower);
//   - richText hides the material markup "<material=...>" and "</material>": its units stay
//     in the list, zero wide and transparent. Other tags are plain characters;
//   - resizeTextForBestFit, fontStyle and alignByGeometry are carried but change nothing.
// GetPreferredWidth: the widest line of the string laid out without wrapping or cutting (line
// feeds still break), in generator units.
//
// Main thread only (a generator is reused from build to build).
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/mesh_builder.h"

namespace engine {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  Handle<Font> font;
  Color color = Color::White();
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  float scaleFactor = 1;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  bool alignByGeometry = false;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool updateBounds = false;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
  bool generateOutOfBounds = false;
};

// The x and y fractions of an anchor (left/centre/right 0, 0.5, 1; lower/middle/upper 0, 0.5, 1).
Vector2 TextAnchorPivot(TextAnchor anchor);

class TextGenerator {
 public:
  // Lays the text out; false (and an empty list) without a font.
  bool Populate(std::u16string_view text, const TextGenerationSettings& settings);
  float GetPreferredWidth(std::u16string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::u16string_view text, const TextGenerationSettings& settings);

  const std::vector<ui::UIVertex>& verts() const { return verts_; }
  int vertexCount() const { return static_cast<int>(verts_.size()); }
  // Units laid out (k above) and lines kept by the last Populate.
  int characterCountVisible() const { return visible_units_; }
  int lineCount() const { return line_count_; }

 private:
  struct Line {
    size_t start = 0, end = 0;  // units [start, end)
    float width = 0;            // without trailing white space
  };
  void Layout(std::u16string_view text, const TextGenerationSettings& settings, bool wrap);

  std::vector<float> advances_;
  std::vector<bool> hidden_;  // units of hidden markup
  std::vector<Line> lines_;
  std::vector<ui::UIVertex> verts_;
  int visible_units_ = 0;
  int line_count_ = 0;
};

}  // namespace engine
