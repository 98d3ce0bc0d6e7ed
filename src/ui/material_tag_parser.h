#pragma once
// Material-tag markup spans: "<material=NAME key=value ...>" ... "</material>" in a text
// marks the units between the two tags with a style. MaterialTagParser finds the tags, pairs
// each closing tag with the nearest open one and turns every pair whose style it knows into a
// style record with the covered range (inclusive, never empty) and the attribute values. The
// one style is "underline" (UnderlineMaterial). The tags stay in the text; indices count the
// UTF-16 units of the text as handed in, tags included.
//
// Markup (scanners in markup_scan.h):
//   - every "<" + any number of "/" + "material" + anything up to the next ">" is a tag;
//   - exactly "</material>" closes the nearest open tag; with nothing open it is ignored;
//   - every other tag opens: it waits on the stack for a closing tag even when it names no
//     style ("<materialx>", "</material >", "<//material>", "<material= underline>");
//   - an opening tag "<material=" + name + attributes + ">" selects a style by its name,
//     exactly "underline"; attributes are key=value pairs separated by white space, a key of
//     word units, a value of anything but white space (so "h=2x=3" is key h, value "2x=3").
// UnderlineMaterial attributes (exact keys; a key given twice keeps its last value):
//   "c" colour (HTML colour: "#" + 3, 4, 6 or 8 hex digits, or a colour name; else (0,0,0,0)),
//   "a" alpha, "h" height, "x" offsetX, "y" offsetY (numbers in the current culture,
//   number_culture.h; else 0). Other keys are ignored; nothing is logged.
//
// Records come in the order of their closing tags (an inner range before the one that
// encloses it). The list belongs to the parser and stays valid until its next Parse.
// Main thread only; a parser is not re-entrant.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/base/math.h"

namespace AppFramework {

enum class TextMaterialKind : int32_t { None = 0, Underline = 1 };

class TextMaterial {
 public:
  virtual ~TextMaterial() = default;

  int32_t startIndex = 0;
  int32_t endIndex = 0;

  virtual TextMaterialKind Kind() const = 0;
  virtual void SetParam(std::u16string_view key, std::u16string_view value) = 0;

 protected:
  TextMaterial() = default;
};

class UnderlineMaterial : public TextMaterial {
 public:
  engine::Color color{1, 1, 1, 1};
  float alpha = 1;
  float height = 1;
  float offsetX = 0;
  float offsetY = 0;

  TextMaterialKind Kind() const override { return TextMaterialKind::Underline; }
  void SetParam(std::u16string_view key, std::u16string_view value) override;
};

// One opening tag waiting for its closing tag.
class MaterialTagReader {
 public:
  std::u16string tagText;
  int32_t startIndex = 0;
  int32_t endIndex = 0;

  // The style record of the tag with the reader's range, or nullptr when it names no style.
  std::unique_ptr<TextMaterial> Parse() const;
};

class MaterialTagParser {
 public:
  using MaterialList = std::vector<std::unique_ptr<TextMaterial>>;
  static constexpr std::u16string_view closeTag = u"</material>";

  MaterialTagParser() = default;

  // Scans `text`; `materials` receives the parser's own list (see the header comment).
  void Parse(std::u16string_view text, const MaterialList*& materials);

 private:
  std::vector<MaterialTagReader> openTags;
  size_t open_count_ = 0;  // readers of openTags in use (the rest are kept for reuse)
  MaterialList materials_;
};

}  // namespace AppFramework
