#include "ui/markup_scan.h"

#include <unicode/uchar.h>

namespace AppFramework::markup {
namespace {

constexpr std::u16string_view kMaterial = u"material";
constexpr std::u16string_view kOpenTag = u"<material=";
constexpr std::u16string_view kIconTag = u"<icon name=";

// The leftmost match of "<prefix([^>\s]+)([^>]*)" + tail + ">" that starts at or after
// `from`, for the two tag patterns that share this shape (tail "" or "/").
//
// At a start i the match, if any, ends at the first ">" after the prefix (neither group can
// cross a ">"), so it exists when that ">" is there, is preceded by the tail, and leaves room
// for a non-empty group 1 before the tail; group 1 is then the longest run of units other
// than ">" and white space that ends before the tail, and group 2 the rest. A start whose
// first ">" is missing means no later start can match either.
bool FindPrefixedTag(std::u16string_view text, size_t from, std::u16string_view prefix, bool slash_tail,
                     Match& match) {
  const size_t tail = slash_tail ? 1 : 0;
  // Starts that share their first ">" share one search for it, so the scan stays linear.
  size_t close = std::u16string_view::npos;
  for (size_t i = text.find(prefix, from); i != std::u16string_view::npos; i = text.find(prefix, i + 1)) {
    const size_t a = i + prefix.size();
    if (close == std::u16string_view::npos || close < a) close = text.find(u'>', a);
    if (close == std::u16string_view::npos) return false;
    if (close < a + tail) continue;
    const size_t limit = close - tail;  // group 2 ends here
    if (slash_tail && text[limit] != u'/') continue;
    size_t b = a;
    while (b < limit && text[b] != u'>' && !IsSpaceUnit(text[b])) ++b;
    if (b == a) continue;
    match.index = i;
    match.length = close + 1 - i;
    match.group1 = text.substr(a, b - a);
    match.group2 = text.substr(b, limit - b);
    return true;
  }
  return false;
}

}  // namespace

bool IsSpaceUnit(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsWordUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_NON_SPACING_MARK: case U_DECIMAL_DIGIT_NUMBER: case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

bool FindAnyTag(std::u16string_view text, size_t from, Match& match) {
  // At a "<": any number of "/", then "material", then everything up to the first ">".
  for (size_t i = text.find(u'<', from); i != std::u16string_view::npos; i = text.find(u'<', i + 1)) {
    size_t j = i + 1;
    while (j < text.size() && text[j] == u'/') ++j;
    if (text.substr(j, kMaterial.size()) != kMaterial) continue;
    const size_t close = text.find(u'>', j + kMaterial.size());
    if (close == std::u16string_view::npos) return false;  // no ">" left: no later match
    match.index = i;
    match.length = close + 1 - i;
    match.group1 = match.group2 = {};
    return true;
  }
  return false;
}

bool MatchOpenTag(std::u16string_view text, Match& match) { return FindPrefixedTag(text, 0, kOpenTag, false, match); }

bool FindIconTag(std::u16string_view text, size_t from, Match& match) {
  return FindPrefixedTag(text, from, kIconTag, true, match);
}

bool FindAttribute(std::u16string_view text, size_t from, Match& match) {
  // A match starts at the first unit of a run of word units that is followed by "=" and one
  // unit that is not white space; a run not followed so cannot hold a match anywhere inside
  // it, so the search goes on after it. The value is the longest run of units that are not
  // white space.
  size_t i = from;
  while (i < text.size()) {
    if (!IsWordUnit(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsWordUnit(text[j])) ++j;
    if (j + 1 < text.size() && text[j] == u'=' && !IsSpaceUnit(text[j + 1])) {
      size_t k = j + 1;
      while (k < text.size() && !IsSpaceUnit(text[k])) ++k;
      match.index = i;
      match.length = k - i;
      match.group1 = text.substr(i, j - i);
      match.group2 = text.substr(j + 1, k - j - 1);
      return true;
    }
    i = j;
  }
  return false;
}

}  // namespace AppFramework::markup
