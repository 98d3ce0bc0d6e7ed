// Tweens and the collect effect against a bare loop writing the same positions.
//
// Times are CPU times of the benchmark's thread.
//
//   BM_TweenFrame/1000        one engine frame with 1,000 live Bezier tweens (DoBezierBy, one
//                             per transform): per_tween is the frame's cost per tween
//   BM_BareBezierLoop/1000    the same 1,000 transforms, each given the same cubic Bezier
//                             position by a plain loop: per_transform
//   BM_TweensAgainstBareLoop  both in one run: ratio = per_tween / per_transform
//   BM_CollectEffect/200      a 200-copy random-speed collect effect from the call to its
//                             callback, frames of 1/60 s (flight 0.5 s): frames and the time
//                             of the whole run
//   BM_BareFlightLoop/200     200 transforms moved through the same number of frames by a
//                             plain loop with the same motion formula: ratio in
//                             BM_CollectAgainstBareLoop
// Aims: the tween frame at most 2 times the bare loop; the collect effect (which also copies
// objects, shows bursts and runs a task per copy) is reported, not bounded.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <vector>

#include "platform/engine/animation/tween.h"
#include "platform/engine/base/random.h"
#include "platform/engine/objects/engine.h"
#include "scene/random_speed_collect.h"
#include "scene/transform_extensions.h"

namespace {

using AppFramework::TransformExtensions;
using engine::Transform;
using engine::Vector3;

constexpr float kFrame = 1.0f / 60;

// CPU time of this thread: the shared build machine is loaded, and wall time would count the
// other processes' turns.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Movers {
  engine::Engine engine;
  std::vector<Transform*> transforms;
  std::vector<std::shared_ptr<engine::Tween>> tweens;
  explicit Movers(int n) {
    for (int i = 0; i < n; ++i) {
      Transform* t = engine.CreateGameObject("m")->transform();
      t->set_position({static_cast<float>(i), 0, 0});
      transforms.push_back(t);
    }
  }
  void StartTweens() {
    for (Transform* t : transforms) {
      auto tween = TransformExtensions::DoBezierBy(t, {5, 0, 0}, {1, 3, 0}, {4, 3, 0}, 1e9f);
      tween->SetEase(engine::Ease::Linear);
      tweens.push_back(tween);
    }
    engine.Step(kFrame);  // started
  }
};

double TweenFrameSeconds(Movers& m) {
  double start = Now();
  m.engine.Step(kFrame);
  return Now() - start;
}

double BareLoopSeconds(Movers& m, float v) {
  double start = Now();
  for (Transform* t : m.transforms) {
    Vector3 p = TransformExtensions::BezierPoint(v, {}, {1, 3, 0}, {4, 3, 0}, {5, 0, 0});
    t->set_position(Vector3{0, 0, 0} + p);
  }
  return Now() - start;
}

void BM_TweenFrame(benchmark::State& state) {
  Movers m(static_cast<int>(state.range(0)));
  m.StartTweens();
  double total = 0;
  for (auto _ : state) total += TweenFrameSeconds(m);
  state.counters["per_tween"] = benchmark::Counter(total * 1e9 / (state.iterations() * state.range(0)));
}
BENCHMARK(BM_TweenFrame)->Arg(1000);

void BM_BareBezierLoop(benchmark::State& state) {
  Movers m(static_cast<int>(state.range(0)));
  double total = 0;
  float v = 0;
  for (auto _ : state) {
    total += BareLoopSeconds(m, v);
    v += 1e-6f;
  }
  state.counters["per_transform"] = benchmark::Counter(total * 1e9 / (state.iterations() * state.range(0)));
}
BENCHMARK(BM_BareBezierLoop)->Arg(1000);

void BM_TweensAgainstBareLoop(benchmark::State& state) {
  Movers tweened(1000);
  tweened.StartTweens();
  Movers bare(1000);
  double tween_time = 0, bare_time = 0;
  float v = 0;
  for (auto _ : state) {
    tween_time += TweenFrameSeconds(tweened);
    bare_time += BareLoopSeconds(bare, v);
    v += 1e-6f;
  }
  double n = static_cast<double>(state.iterations()) * 1000;
  state.counters["per_tween"] = benchmark::Counter(tween_time * 1e9 / n);
  state.counters["per_transform"] = benchmark::Counter(bare_time * 1e9 / n);
  state.counters["ratio"] = benchmark::Counter(tween_time / bare_time);
}
BENCHMARK(BM_TweensAgainstBareLoop);

// One whole effect: returns the frames it took to the callback.
int RunCollect(int count, double* seconds) {
  engine::Engine engine;
  engine::Random::InitState(5);
  engine::GameObject* host = engine.CreateGameObject("Host");
  engine::GameObject* coin = engine.CreateGameObject("Coin");
  engine.CreateGameObject("Shine", coin);
  engine::GameObject* burst = engine.CreateGameObject("Burst");
  bool done = false;
  double start = Now();
  AppFramework::RandomSpeedCollect::getRandomSpeedCollect(host)->BoombToCollectCurrency(
      coin, burst, count, {0, 0, 0}, {5, 8, 0}, 3, 3, 3, 0.5f, 0, [&] { done = true; });
  int frames = 0;
  while (!done && frames < 10000) {
    engine.Step(kFrame);
    ++frames;
  }
  *seconds = Now() - start;
  return frames;
}

double BareFlight(int count, int frames) {
  engine::Engine engine;
  std::vector<Transform*> ts;
  std::vector<Vector3> bV, a;
  const Vector3 from{0, 0, 0}, to{5, 8, 0};
  const float T = 0.5f;
  engine::Random::InitState(5);
  for (int i = 0; i < count; ++i) {
    ts.push_back(engine.CreateGameObject("c")->transform());
    Vector3 r = engine::Random::insideUnitSphere() * 3;
    bV.push_back(r);
    a.push_back((to - from - r * T) * (2 / (T * T)));
  }
  double start = Now();
  float timer = 0;
  for (int f = 0; f < frames; ++f) {
    timer = std::min(timer + kFrame, T);
    for (int i = 0; i < count; ++i) ts[i]->set_position(from + bV[i] * timer + a[i] * (0.5f * timer * timer));
  }
  return Now() - start;
}

void BM_CollectEffect(benchmark::State& state) {
  double total = 0;
  int frames = 0;
  for (auto _ : state) {
    double s = 0;
    frames = RunCollect(static_cast<int>(state.range(0)), &s);
    total += s;
  }
  state.counters["frames"] = frames;
  state.counters["effect_ms"] = benchmark::Counter(total * 1e3 / state.iterations());
}
BENCHMARK(BM_CollectEffect)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_BareFlightLoop(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) total += BareFlight(static_cast<int>(state.range(0)), 33);
  state.counters["loop_ms"] = benchmark::Counter(total * 1e3 / state.iterations());
}
BENCHMARK(BM_BareFlightLoop)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CollectAgainstBareLoop(benchmark::State& state) {
  double effect = 0, bare = 0;
  int frames = 0;
  for (auto _ : state) {
    double s = 0;
    frames = RunCollect(200, &s);
    effect += s;
    bare += BareFlight(200, frames);
  }
  state.counters["frames"] = frames;
  state.counters["effect_ms"] = benchmark::Counter(effect * 1e3 / state.iterations());
  state.counters["bare_ms"] = benchmark::Counter(bare * 1e3 / state.iterations());
  state.counters["ratio"] = benchmark::Counter(effect / bare);
}
BENCHMARK(BM_CollectAgainstBareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
