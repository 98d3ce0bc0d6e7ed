#pragma once
// Hand-written scanners for the fixed patterns of the text markup, matching exactly what a
// backtracking regular-expression engine with Unicode classes finds for them, in linear time
// and without building any pattern at run time. Texts are UTF-16; every index counts 16-bit
// units, and a surrogate half is a unit of its own (general category Cs: never a word unit,
// never white space).
//
//   any tag       "</*material[^>]*>"              FindAnyTag
//   opening tag   "<material=([^>\s]+)([^>]*)>"    MatchOpenTag
//   attribute     "(\w+)=([^\s]+)"                 FindAttribute (also the icon attributes)
//   icon tag      "<icon name=([^>\s]+)([^>]*)/>"  FindIconTag
//
// \s (IsSpaceUnit): the tab, line feed, vertical tab, form feed, carriage return, U+0085 and
// the separators (general categories Zs, Zl, Zp: U+0020, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
// \w (IsWordUnit): letters (L*), non-spacing marks (Mn), decimal digits (Nd) and connector
// punctuation (Pc, the underscore among them), by ICU's general categories.
#include <cstddef>
#include <string_view>

namespace AppFramework::markup {

bool IsSpaceUnit(char16_t c);
bool IsWordUnit(char16_t c);

// A match: where it starts and how long it is, with up to two groups.
struct Match {
  size_t index = 0;
  size_t length = 0;
  std::u16string_view group1;
  std::u16string_view group2;
};

// The first match at or after `from`; false when there is none.
bool FindAnyTag(std::u16string_view text, size_t from, Match& match);
bool MatchOpenTag(std::u16string_view text, Match& match);  // first match anywhere
bool FindAttribute(std::u16string_view text, size_t from, Match& match);
bool FindIconTag(std::u16string_view text, size_t from, Match& match);

}  // namespace AppFramework::markup
