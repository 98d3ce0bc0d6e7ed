/*
 * Checks the underline tag parser and the helpers it rests on: float parsing under a culture, word
 * and space classes, and the icon tag matcher. The tag cases run from one table of markup strings
 * with the index ranges and attribute values expected back, all through a single parser, so each
 * row also shows that nothing is carried over from the row before. The remaining tests call the
 * material, number and scan functions directly, with edge values that are awkward to reach through
 * markup.
 */
#include "ui/material_tag_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/base/utf16.h"
#include "ui/markup_scan.h"
#include "ui/number_culture.h"

namespace AppFramework {
namespace {

using engine::Color;
using engine::Color32;

// The lengths of these two strings are the base of the index arithmetic in the table: text after
// one opening tag starts at 20, and each closing tag moves what follows by 11.
const std::u16string U = u"<material=underline>";  // 20 units
const std::u16string C = u"</material>";           // 11 units

// One record the parser should return. Both indices count UTF-16 units of the raw text, tags
// included, and end is inclusive: with "abc" after the opening tag the range is 20 to 22. The
// initialisers are the values of a tag without attributes, so a row names just what its markup
// changes.
struct Expected {
  int start, end;
  Color32 color{255, 255, 255, 255};
  float alpha = 1, height = 1, x = 0, y = 0;
};

struct Case {
  const char* what;
  std::u16string text;
  // In the order the closing tags are met, so a nested inner range comes before its outer one.
  std::vector<Expected> records;
};

// Where a row needs attributes, U.substr(0, 19) drops the final '>' so they can be appended. With
// " h=abc>" the tag is 19 + 7 = 26 units long, hence a start of 26. An opening tag takes the next
// free closing tag whatever its style, which is why odd tags can use up the closing tag an
// underline was waiting for.
std::vector<Case> Cases() {
  // The last one is what an unreadable colour turns into: all four channels zero, while the
  // separate alpha field stays at 1.
  const Color32 white{255, 255, 255, 255}, red{255, 0, 0, 255}, none{0, 0, 0, 0};
  return {
      {"three units", U + u"abc" + C, {{20, 22}}},
      {"empty range", U + C, {}},
      {"nested: inner first, outer spans the inner tags",
       U + u"x" + u"<material=underline c=#ff0000>" + u"y" + C + u"z" + C,
       {{51, 51, red}, {20, 63, white}}},
      {"closing tag with nothing open", C + U + u"ab" + C, {{31, 32}}},
      {"never closed", U + u"ab", {}},
      {"other name", u"<material=bold>ab" + C, {}},
      {"name in other case", u"<material=Underline>ab" + C, {}},
      {"tags in capitals are not tags", u"<MATERIAL=underline>ab</MATERIAL>", {}},
      {"another style holds the underline", u"<material=bold>" + std::u16string(u"a") + U + u"b" + C + u"c" + C,
       {{36, 36}}},
      {"closing tag with a space opens", U + u"a</material >b" + C, {}},
      {"non-tags open and take a closing tag",
       U + u"a<materialx>b" + C + u"c<//material>d" + C + u"e<material= underline>f" + C + u"g" + C,
       {{20, 103}}},
      {"not a tag at all", U + u"a<materia>b" + C, {{20, 30}}},
      {"height that is no number", U.substr(0, 19) + u" h=abc>" + u"a" + C, {{26, 26, white, 1, 0}}},
      {"colour that is no colour", U.substr(0, 19) + u" c=nocolour>" + u"a" + C, {{31, 31, none}}},
      {"alpha digits of c never show", U.substr(0, 19) + u" c=#ff000080>" + u"a" + C,
       {{32, 32, {255, 0, 0, 128}, 1}}},
      {"key given twice keeps the last", U.substr(0, 19) + u" a=0.2 a=0.7>" + u"a" + C, {{32, 32, white, 0.7f}}},
      {"pairs without white space are one pair", U.substr(0, 19) + u" h=2x=3>" + u"a" + C,
       {{27, 27, white, 1, 0, 0}}},
      {"no-break space separates attributes", u"<material=underline\u00A0h=2\u00A0x=3 y=-4>a" + C,
       {{33, 33, white, 1, 2, 3, -4}}},
      {"colour forms", u"<material=underline c=#0F0>a" + C + u"<material=underline c=#0f08>b" + C +
                           u"<material=underline c=#11223344>c" + C + u"<material=underline c=Blue>d" + C,
       {{27, 27, {0, 255, 0, 255}}, {67, 67, {0, 255, 0, 136}}, {111, 111, {0x11, 0x22, 0x33, 0x44}},
        {150, 150, {0, 0, 255, 255}}}},
      {"surrogate pairs count two units", U + u"\U0001F600" + C, {{20, 21}}},
      {"surrogates are no word units", u"<material=underline \U0001F600h=2>a" + C, {{26, 26, white, 1, 2}}},
      {"name with a surrogate pair", u"<material=underline\U0001F600>a" + C, {}},
      {"unknown keys ignored", U.substr(0, 19) + u" w=3 H=5 size=2>" + u"a" + C, {{35, 35}}},
  };
}

TEST(MaterialTagParser, EdgeCases) {
  MaterialTagParser parser;
  for (const Case& c : Cases()) {
    const MaterialTagParser::MaterialList* list = nullptr;
    parser.Parse(c.text, list);
    ASSERT_NE(list, nullptr);
    // Fatal on a mismatch, since the loop below indexes the list by the expected count.
    ASSERT_EQ(list->size(), c.records.size()) << c.what;
    for (size_t i = 0; i < c.records.size(); ++i) {
      const Expected& e = c.records[i];
      // The downcast on the next line is valid just for this kind, so a mismatch has to end the
      // test here.
      ASSERT_EQ((*list)[i]->Kind(), TextMaterialKind::Underline);
      const auto& m = static_cast<const UnderlineMaterial&>(*(*list)[i]);
      EXPECT_EQ(m.startIndex, e.start) << c.what;
      EXPECT_EQ(m.endIndex, e.end) << c.what;
      // Compared as bytes, because the material holds float channels while the table gives 0 to
      // 255.
      EXPECT_EQ(Color32::From(m.color), e.color) << c.what;
      EXPECT_FLOAT_EQ(m.alpha, e.alpha) << c.what;
      EXPECT_FLOAT_EQ(m.height, e.height) << c.what;
      EXPECT_FLOAT_EQ(m.offsetX, e.x) << c.what;
      EXPECT_FLOAT_EQ(m.offsetY, e.y) << c.what;
    }
  }
}

// The parser hands out a pointer to a list it owns and refills on each call. A caller must finish
// with one result before parsing again: after the second call, first points at the emptied list.
TEST(MaterialTagParser, ASecondParseEmptiesTheFirstResult) {
  MaterialTagParser parser;
  const MaterialTagParser::MaterialList* first = nullptr;
  parser.Parse(U + u"ab" + C + U + u"cd" + C, first);
  ASSERT_EQ(first->size(), 2u);
  const MaterialTagParser::MaterialList* second = nullptr;
  parser.Parse(U + u"a", second);  // unclosed: nothing, and nothing left of the first parse
  EXPECT_EQ(second, first);        // the parser's own list
  EXPECT_TRUE(second->empty());
  parser.Parse(U + u"xyz" + C, second);
  ASSERT_EQ(second->size(), 1u);
  // Three units after the 20 of the tag take 20, 21 and 22.
  EXPECT_EQ((*second)[0]->endIndex, 22);
}

// Goes past the tag syntax to show what SetParam itself accepts: infinity and NaN are stored as
// they are, and a bare "#" gives the all-zero colour instead of keeping the white default.
TEST(UnderlineMaterial, DefaultsAndDirectParams) {
  UnderlineMaterial m;
  EXPECT_EQ(m.color, Color(1, 1, 1, 1));
  EXPECT_EQ(m.alpha, 1);
  EXPECT_EQ(m.height, 1);
  EXPECT_EQ(m.startIndex, 0);
  m.SetParam(u"h", u"Infinity");
  EXPECT_TRUE(std::isinf(m.height));
  m.SetParam(u"x", u"NaN");
  EXPECT_TRUE(std::isnan(m.offsetX));
  m.SetParam(u"c", u"#");
  EXPECT_EQ(m.color, Color(0, 0, 0, 0));
}

// Under the invariant culture a comma after a digit is a group mark and is skipped, whatever the
// group's size, so "1,5" reads as 15, while a leading comma fails. Overflow is no failure: 1e39 is
// beyond the float range and gives infinity with a true result.
TEST(NumberCulture, InvariantAndSwitchedCultures) {
  struct Case {
    const char16_t* text;
    bool ok;
    float value;
  } cases[] = {
      {u"2", true, 2},          {u"-3.5", true, -3.5f},   {u"+.5", true, 0.5f},    {u"5.", true, 5},
      {u"1,5", true, 15},       {u"1,000.25", true, 1000.25f}, {u"1e3", true, 1000}, {u"2.5E-1", true, 0.25f},
      {u" 7 ", true, 7},        {u"1e", false, 0},        {u".", false, 0},        {u",5", false, 0},
      {u"", false, 0},          {u"abc", false, 0},       {u"1.2.3", false, 0},    {u"--1", false, 0},
      {u"1e30", true, 1e30f},   {u"1e39", true, std::numeric_limits<float>::infinity()},
      {u"-1e400", true, -std::numeric_limits<float>::infinity()}, {u"1e-400", true, 0},
      {u"0.00000000000000000000000000000000000000000000000001", true, 0},
      {u"infinity", true, std::numeric_limits<float>::infinity()},
      {u"-Infinity", true, -std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    // A sentinel: a failed parse must leave the output untouched, so 42 has to survive.
    float out = 42;
    EXPECT_EQ(TryParseFloat(c.text, out), c.ok) << engine::Utf16ToUtf8(c.text);
    EXPECT_EQ(out, c.ok ? c.value : 42.0f) << engine::Utf16ToUtf8(c.text);
  }
  // Kept out of the table because NaN compares unequal to itself.
  float nan = 0;
  EXPECT_TRUE(TryParseFloat(u"NaN", nan));
  EXPECT_TRUE(std::isnan(nan));
  {
    NumberCulture german;
    german.decimalSeparator = u",";
    german.groupSeparator = u".";
    // The switch lasts as long as this object. SetParam reads numbers through the same current
    // culture, so "2,5" becomes 2.5 inside the block.
    NumberCultureScope scope(german);
    EXPECT_EQ(ParseFloatOrZero(u"1,5"), 1.5f);
    EXPECT_EQ(ParseFloatOrZero(u"1.000,5"), 1000.5f);
    UnderlineMaterial m;
    m.SetParam(u"h", u"2,5");
    EXPECT_EQ(m.height, 2.5f);
  }
  EXPECT_EQ(ParseFloatOrZero(u"1,5"), 15);  // invariant again
}

// Classification works on single UTF-16 units, so either half of a surrogate pair is neither a
// word unit nor a space. Accented letters, ideographs, combining marks and non-Latin digits count
// as word units; zero-width space and the byte order mark are not white space.
TEST(MarkupScan, WordAndSpaceUnits) {
  for (char16_t c : {u'a', u'Z', u'0', u'_', char16_t(0x00E9), char16_t(0x4E2D), char16_t(0x0301), char16_t(0x0663)})
    EXPECT_TRUE(markup::IsWordUnit(c)) << int(c);
  for (char16_t c : {u'-', u'=', u' ', u'#', char16_t(0xD83D), char16_t(0xDE00), char16_t(0x00A0)})
    EXPECT_FALSE(markup::IsWordUnit(c)) << int(c);
  for (char16_t c : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r', char16_t(0x85), char16_t(0xA0), char16_t(0x2003),
                     char16_t(0x2028), char16_t(0x3000), char16_t(0x202F)})
    EXPECT_TRUE(markup::IsSpaceUnit(c)) << int(c);
  for (char16_t c : {u'a', char16_t(0x200B), char16_t(0xFEFF), char16_t(0xD800)}) EXPECT_FALSE(markup::IsSpaceUnit(c));
}

// The name runs up to white space or the closing "/>", so a lone slash stays in it, as in "a/b". A
// '>' before "/>" rules out that start: in the row with index 14 the first tag takes 13 units and
// a space follows, so the match begins at the second tag.
TEST(MarkupScan, IconTagsAsTheirPatternReadsThem) {
  struct Case {
    const char16_t* text;
    bool found;
    size_t index;
    const char16_t* name;
    // Keeps its leading space when attributes follow the name.
    const char16_t* rest;
  } cases[] = {
      {u"a<icon name=coin/>", true, 1, u"coin", u""},
      {u"<icon name=coin w=2 h=0.5/>", true, 0, u"coin", u" w=2 h=0.5"},
      {u"<icon name=coin>", false, 0, u"", u""},
      {u"<icon name=/>", false, 0, u"", u""},
      {u"<icon name= coin/>", false, 0, u"", u""},
      {u"<icon name=a/b/>", true, 0, u"a/b", u""},
      {u"<icon name=x<icon name=coin/>", true, 0, u"x<icon", u" name=coin"},
      {u"<icon name=a> <icon name=b/>", true, 14, u"b", u""},
      {u"<Icon name=a/>", false, 0, u"", u""},
  };
  for (const Case& c : cases) {
    markup::Match m;
    ASSERT_EQ(markup::FindIconTag(c.text, 0, m), c.found) << engine::Utf16ToUtf8(c.text);
    if (!c.found) continue;
    EXPECT_EQ(m.index, c.index);
    EXPECT_EQ(m.group1, std::u16string_view(c.name));
    EXPECT_EQ(m.group2, std::u16string_view(c.rest));
  }
}

}  // namespace
}  // namespace AppFramework
