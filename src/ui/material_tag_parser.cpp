/*
 * Turns tag pairs in a text into underline records that carry the range between the tags.
 * MaterialTagParser::Parse keeps open tags on a stack; a closing tag pops the innermost, and its
 * reader builds the record. Inner records therefore come before outer ones, and tags never closed
 * yield none.
 */
#include "ui/material_tag_parser.h"

#include "platform/engine/base/color_utility.h"
#include "platform/engine/base/utf16.h"
#include "ui/markup_scan.h"
#include "ui/number_culture.h"

namespace AppFramework {

void UnderlineMaterial::SetParam(std::u16string_view key, std::u16string_view value) {
  if (key == u"c") {
    engine::Color parsed;
    // An unreadable colour becomes transparent black instead of keeping the earlier value.
    color = engine::ColorUtility::TryParseHtmlString(engine::Utf16ToUtf8(value), parsed) ? parsed
                                                                                         : engine::Color(0, 0, 0, 0);
  } else if (key == u"h") {
    height = ParseFloatOrZero(value);
  } else if (key == u"x") {
    offsetX = ParseFloatOrZero(value);
  } else if (key == u"y") {
    offsetY = ParseFloatOrZero(value);
  } else if (key == u"a") {
    alpha = ParseFloatOrZero(value);
  }
}

std::unique_ptr<TextMaterial> MaterialTagReader::Parse() const {
  markup::Match tag;
  if (!markup::MatchOpenTag(tagText, tag)) return nullptr;
  if (tag.group1 != u"underline") return nullptr;
  auto record = std::make_unique<UnderlineMaterial>();
  record->startIndex = startIndex;
  record->endIndex = endIndex;
  markup::Match pair;
  // Attributes apply in text order, so the last of a repeated key wins: h=2 h=5 leaves height at
  // 5.
  for (size_t from = 0; markup::FindAttribute(tag.group2, from, pair); from = pair.index + pair.length)
    record->SetParam(pair.group1, pair.group2);
  return record;
}

void MaterialTagParser::Parse(std::u16string_view text, const MaterialList*& materials) {
  open_count_ = 0;
  materials_.clear();
  markup::Match tag;
  for (size_t from = 0; markup::FindAnyTag(text, from, tag); from = tag.index + tag.length) {
    std::u16string_view matched = text.substr(tag.index, tag.length);
    // Whatever is not exactly closeTag is pushed, even a tag its reader will refuse, so that it
    // uses up its own closing tag and outer pairs stay matched.
    if (matched != closeTag) {
      if (open_count_ == openTags.size()) openTags.emplace_back();
      MaterialTagReader& reader = openTags[open_count_++];
      reader.tagText.assign(matched);
      // Indices are 32-bit: a text longer than that is cut off from the markup.
      if (tag.index + tag.length > static_cast<size_t>(INT32_MAX)) break;
      reader.startIndex = static_cast<int32_t>(tag.index + tag.length);
      reader.endIndex = 0;
    } else if (open_count_ > 0) {
      MaterialTagReader& reader = openTags[--open_count_];
      // The end is inclusive. If the opening tag ends at 20 and the closing tag starts at 22, the
      // range is 20 to 21; a closing tag at 20 gives end 19, and the empty pair is dropped.
      reader.endIndex = static_cast<int32_t>(tag.index) - 1;
      if (reader.endIndex >= reader.startIndex)
        if (auto record = reader.Parse()) materials_.push_back(std::move(record));
    }
  }
  open_count_ = 0;
  // The caller gets a pointer to the parser's own list, which the next Parse clears.
  materials = &materials_;
}

}  // namespace AppFramework
