#pragma once
// UnderLineText: a UI text whose markup draws inline icons and underline bars.
//
//   "<icon name=NAME w=.. h=.. x=.. y=../>"  is replaced by just enough U+00A0 to leave room
//       for an icon of (w, h) x half the font size; an image of that size, placed over the
//       room (moved by x, y), draws it (a white rectangle: there is no sprite loader);
//   "<material=underline c=#rrggbb a=.. h=.. x=.. y=..>...</material>"  puts one bar, h
//       thick, in colour c with alpha a, under each line run of the enclosed units; the
//       material tags stay in the generated text (the generator hides them, text_generator.h).
// The text's own mesh holds only the glyphs. On every mesh build the widget rebuilds `icons`
// (icons first, in tag order, then the underline runs span by span, line by line) and sets
// `iconsDirty`; the next Update destroys every image widget below its object (never its own
// object, and nothing below a descendant that carries its own UnderLineText: those images are
// that text's) and makes one image per record through InlineImageFactory.
//
// Index arithmetic: vertex 4i is the first of unit i and the generator adds four trailing
// vertices (text_generator.h). The right-edge test inserts "\r\n" before an icon whose room
// ends past the rectangle's right edge, at most once per icon.
//
// The number of spaces is the ceiling of the icon's width over the space's width, both in
// 32-bit floats. Bounds on hostile markup, so that a build costs at most kMaxIcons line-break
// regenerations and kMaxIcons x kMaxSpacesPerIcon spaces: an icon takes at most
// kMaxSpacesPerIcon non-breaking spaces (a width whose quotient by the space's width is not a
// finite positive number takes none; a zero-wide space with a positive icon width takes one);
// a text shows at most kMaxIcons icons, and the icon tags after those are taken out of the
// text and leave nothing in their place (no room, no image), as do tags past 2^29 units
// (indices are 32-bit). Icon tags never show as characters.
//
// Scene files name it "UnderLineText" and give it the fields of "Text" (ui_classes.h).
// Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ui/ui.h"
#include "ui/inline_icon.h"
#include "ui/material_tag_parser.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class UnderLineText : public engine::ui::Text {
 public:
  static constexpr std::u16string_view nonBreakingSpace = u"\u00A0";
  static constexpr int32_t kMaxSpacesPerIcon = 1024;
  static constexpr size_t kMaxIcons = 64;

  UnderLineText();
  std::string TypeName() const override { return "UnderLineText"; }

  engine::ui::FontData* fontData;
  std::vector<InlineIconSpan> icons;
  bool iconsDirty = false;
  MaterialTagParser tagParser;
  std::array<engine::ui::UIVertex, 4> quadVerts{};

  // Replaces the icon tags of `text`, breaks lines before icons past the right edge and fills
  // `icons` with the icon records; returns the new text, and in `verts` the generator's
  // vertex list for it.
  std::u16string ReplaceIconTags(std::u16string_view text, const std::vector<engine::ui::UIVertex>*& verts);
  // Appends the underline runs of one span to `icons`.
  void AddUnderline(const UnderlineMaterial& material, const std::vector<engine::ui::UIVertex>& verts);

  // The number of non-breaking spaces for an icon `width` wide when one is `space_width` wide.
  static int32_t SpacesFor(float width, float space_width);

 protected:
  void OnPopulateMesh(engine::ui::MeshBuilder& builder) override;
  void Update() override;

 private:
  engine::Vector2 PivotToCentre() const;
};

// Describes UnderLineText in the class table: the saved fields of Text.
void DescribeUnderLineText(engine::ClassTable& table);

}  // namespace AppFramework

ENGINE_GRAPHIC_ADD_DECLARE(AppFramework::UnderLineText)
