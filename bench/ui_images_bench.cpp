// The UI registries under many images: an UnderLineText whose markup makes N underline records
// (one span per unit) on a canvas, timed over the frame that makes its N images (each
// registered as a raycast-target candidate and queued for its rebuilds, which that frame runs)
// and over the frame that destroys them after the text changed. The text's own mesh builds
// are left out of the timing. time_per_image should stay flat as N grows (linear); the
// registries used to be lists walked per request, which made these frames quadratic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/font.h"
#include "ui/under_line_text.h"

namespace {

using namespace AppFramework;

std::u16string Spans(int64_t count) {
  std::u16string text;
  for (int64_t i = 0; i < count; ++i) text += u"<material=underline>a</material>";
  return text;
}

void PerImage(benchmark::State& state, int64_t images) {
  state.counters["time_per_image"] =
      benchmark::Counter(static_cast<double>(images), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

UnderLineText* MakeText(engine::Engine& engine) {
  engine::GameObject* root = engine.CreateGameObject("Canvas");
  root->AddComponent<engine::ui::Canvas>();
  auto* text = engine.CreateGameObject("Label", root)->AddComponent<UnderLineText>();
  text->set_font(engine::Font::Builtin());
  text->set_fontSize(20);
  text->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text->rectTransform()->set_sizeDelta({1e7f, 60});
  return text;
}

// Times the frame that replaces the images of `before` by those of `after`: the text shows
// `before` (its images made), then takes `after` and builds its mesh untimed; the next frame,
// timed, destroys the old images and makes the new ones. Returns the images left.
int TimeImageFrame(benchmark::State& state, const std::u16string& before, const std::u16string& after) {
  engine::Engine engine;
  UnderLineText* text = MakeText(engine);
  for (auto _ : state) {
    state.PauseTiming();
    text->set_text(before);
    engine.Step(0.02f);
    engine.Step(0.02f);
    text->set_text(after);
    engine.Step(0.02f);
    state.ResumeTiming();
    engine.Step(0.02f);
  }
  PerImage(state, state.range(0));
  return text->transform()->childCount();
}

// No images before, N after: N images made, registered and rebuilt.
void BM_MakeImages(benchmark::State& state) {
  if (TimeImageFrame(state, u"", Spans(state.range(0))) != state.range(0)) state.SkipWithError("not one image per record");
}
BENCHMARK(BM_MakeImages)->Arg(6500)->Arg(26000)->Arg(101000)->Unit(benchmark::kMillisecond)->Iterations(3);

// N images before, none after: N images destroyed.
void BM_DestroyImages(benchmark::State& state) {
  if (TimeImageFrame(state, Spans(state.range(0)), u"x") != 0) state.SkipWithError("images left");
}
BENCHMARK(BM_DestroyImages)->Arg(6500)->Arg(26000)->Arg(101000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
