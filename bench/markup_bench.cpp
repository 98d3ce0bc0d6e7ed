// Text markup: parsing the material spans and building an UnderLineText's mesh over texts of
// 10,000 and 20,000 UTF-16 units (200 spans and 50 icons per 10,000 units), against a plain
// scan of the same UTF-16 text (the reference). time_per_unit is the time per unit of text;
// doubling the text should double the time (linear).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/font.h"
#include "ui/material_tag_parser.h"
#include "ui/under_line_text.h"

namespace {

using namespace AppFramework;

// One block of 200 units: four underline spans of 39 units each, one icon tag of 17 and 27
// units of plain words.
std::u16string Block() {
  std::u16string block;
  for (int i = 0; i < 4; ++i) block += u"<material=underline>lorem ip</material>";
  block += u"<icon name=coin/>";
  block += u" dolor sit amet consectetur";
  return block;
}

std::u16string Text(int64_t units) {
  std::u16string text;
  const std::u16string block = Block();
  while (static_cast<int64_t>(text.size()) < units) text += block;
  text.resize(static_cast<size_t>(units));
  return text;
}

void PerUnit(benchmark::State& state, int64_t units) {
  state.counters["time_per_unit"] =
      benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

// The reference: one pass over the units, touching each.
void BM_PlainScan(benchmark::State& state) {
  const std::u16string text = Text(state.range(0));
  for (auto _ : state) {
    uint32_t sum = 0;
    for (char16_t c : text) sum += (c == u'<') + c;
    benchmark::DoNotOptimize(sum);
  }
  PerUnit(state, state.range(0));
}
BENCHMARK(BM_PlainScan)->Arg(10000)->Arg(20000);

void BM_ParseMaterialSpans(benchmark::State& state) {
  const std::u16string text = Text(state.range(0));
  MaterialTagParser parser;
  const MaterialTagParser::MaterialList* list = nullptr;
  for (auto _ : state) {
    parser.Parse(text, list);
    benchmark::DoNotOptimize(list->size());
  }
  PerUnit(state, state.range(0));
}
BENCHMARK(BM_ParseMaterialSpans)->Arg(10000)->Arg(20000);

// The whole mesh build: icon tags replaced, the text generated (with the right-edge test),
// the spans parsed, the bars and the glyph quads made. Wide enough that no icon breaks.
void BM_UnderLineTextBuild(benchmark::State& state) {
  engine::Engine engine;
  auto* text = engine::CreateGameObject("Bench")->AddComponent<UnderLineText>();
  text->set_font(engine::Font::Builtin());
  text->set_fontSize(20);
  text->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text->set_verticalOverflow(engine::VerticalWrapMode::Overflow);
  text->rectTransform()->set_sizeDelta({1e7f, 100});
  const std::u16string source = Text(state.range(0));
  for (auto _ : state) {
    text->set_text(u"");
    text->set_text(source);
    text->Rebuild(engine::ui::CanvasUpdate::PreRender);
    benchmark::DoNotOptimize(text->icons.size());
  }
  PerUnit(state, state.range(0));
}
BENCHMARK(BM_UnderLineTextBuild)->Arg(10000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
