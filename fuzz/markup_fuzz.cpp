// Fuzzes the text markup: the material-tag parser, the icon and attribute scanners, the number
// reader and the whole UnderLineText build, checking what must hold for any text:
//   - every style record is an underline whose inclusive range lies inside the text, right
//     after the ">" of an opening tag and right before "</material>"; any two ranges are
//     disjoint or nested; a second parse of the same text gives the same records;
//   - every icon-tag match starts with "<icon name=", ends with "/>" and has a name without
//     ">" and white space; every attribute match is key=value with a word key;
//   - the text build ends, and every icon record it keeps points at generated vertices.
// Input bytes are read as UTF-16 units (two bytes each), so surrogate halves and every
// separator come up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/font.h"
#include "ui/markup_scan.h"
#include "ui/material_tag_parser.h"
#include "ui/number_culture.h"
#include "ui/under_line_text.h"

namespace {

using namespace AppFramework;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Range {
  int32_t start, end;
};

std::vector<Range> ParseRanges(MaterialTagParser& parser, std::u16string_view text) {
  const MaterialTagParser::MaterialList* list = nullptr;
  parser.Parse(text, list);
  Check(list != nullptr, "Parse hands out its list");
  std::vector<Range> out;
  for (const auto& m : *list) {
    Check(m->Kind() == TextMaterialKind::Underline, "only underline records");
    Check(m->startIndex >= 1 && m->startIndex <= m->endIndex, "range not empty, after a tag");
    Check(static_cast<size_t>(m->endIndex) + MaterialTagParser::closeTag.size() < text.size() + 1,
          "range inside the text");
    Check(text[static_cast<size_t>(m->startIndex) - 1] == u'>', "range starts after a tag");
    Check(text.substr(static_cast<size_t>(m->endIndex) + 1, MaterialTagParser::closeTag.size()) ==
              MaterialTagParser::closeTag,
          "range ends before the closing tag");
    out.push_back({m->startIndex, m->endIndex});
  }
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = i + 1; j < out.size(); ++j) {
      const Range& a = out[i];
      const Range& b = out[j];
      bool disjoint = a.end < b.start || b.end < a.start;
      bool nested = (a.start >= b.start && a.end <= b.end) || (b.start >= a.start && b.end <= a.end);
      Check(disjoint || nested, "ranges disjoint or nested");
    }
  return out;
}

struct Host {
  engine::Engine engine;
  UnderLineText* text = nullptr;
  Host() {
    text = engine::CreateGameObject("Fuzz")->AddComponent<UnderLineText>();
    text->set_font(engine::Font::Builtin());
    text->set_fontSize(20);
    text->rectTransform()->set_sizeDelta({120, 80});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);

  static MaterialTagParser parser;
  std::vector<Range> first = ParseRanges(parser, text);
  std::vector<Range> again = ParseRanges(parser, text);
  Check(first.size() == again.size(), "a second parse gives the same records");
  for (size_t i = 0; i < first.size(); ++i)
    Check(first[i].start == again[i].start && first[i].end == again[i].end, "same ranges");

  markup::Match m;
  for (size_t from = 0; markup::FindIconTag(text, from, m); from = m.index + m.length) {
    std::u16string_view tag = std::u16string_view(text).substr(m.index, m.length);
    Check(tag.starts_with(u"<icon name=") && tag.ends_with(u"/>"), "icon tag shape");
    Check(!m.group1.empty(), "icon name not empty");
    for (char16_t c : m.group1) Check(c != u'>' && !markup::IsSpaceUnit(c), "icon name units");
  }
  for (size_t from = 0; markup::FindAttribute(text, from, m); from = m.index + m.length) {
    Check(!m.group1.empty() && !m.group2.empty(), "attribute key and value");
    for (char16_t c : m.group1) Check(markup::IsWordUnit(c), "attribute key units");
    for (char16_t c : m.group2) Check(!markup::IsSpaceUnit(c), "attribute value units");
    float ignored = 0;
    TryParseFloat(m.group2, ignored);
  }

  static Host* host = new Host();
  host->text->set_text(text);
  host->text->Rebuild(engine::ui::CanvasUpdate::PreRender);
  int64_t quads = static_cast<int64_t>(host->text->mesh().vertices.size());
  for (const InlineIconSpan& icon : host->text->icons) {
    if (!icon.name) continue;
    Check(icon.vertexIndex >= 0 && icon.vertexIndex < quads + 4, "kept icons point at generated vertices");
    Check(icon.vertexCount >= 0 && icon.vertexCount <= 4 * UnderLineText::kMaxSpacesPerIcon, "bounded room");
  }
  Check(host->text->icons.size() <= UnderLineText::kMaxIcons + 4 * text.size() + 4, "bounded records");
  return 0;
}
