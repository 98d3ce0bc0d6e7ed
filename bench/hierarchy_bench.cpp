// Destroying many root objects: N roots (one component each) made untimed, then destroyed in
// the order they were made, at once (DestroyImmediate), at the end of a frame (Destroy), or
// replaced by a single scene load of a one-object scene. time_per_object should stay flat as N
// grows (linear); taking each root out of the scene's list used to search and shift the list,
// which made these quadratic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_manager.h"
#include "platform/engine/objects/transform.h"

namespace {

namespace fs = std::filesystem;

void PerObject(benchmark::State& state) {
  state.counters["time_per_object"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class Probe : public engine::Component {};

std::vector<engine::GameObject*> MakeRoots(engine::Engine& engine, int64_t count) {
  std::vector<engine::GameObject*> roots;
  roots.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    engine::GameObject* go = engine.CreateGameObject("Root");
    go->AddComponent<Probe>();
    roots.push_back(go);
  }
  return roots;
}

void CheckEmpty(benchmark::State& state, const engine::Engine& engine, size_t left) {
  if (engine.RootObjects().size() != left) state.SkipWithError("roots left");
}

void BM_DestroyImmediateRoots(benchmark::State& state) {
  engine::Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<engine::GameObject*> roots = MakeRoots(engine, state.range(0));
    state.ResumeTiming();
    for (engine::GameObject* go : roots) engine.DestroyImmediate(go);
    state.PauseTiming();
    CheckEmpty(state, engine, 0);
    engine.Step(0.02f);
    state.ResumeTiming();
  }
  PerObject(state);
}
BENCHMARK(BM_DestroyImmediateRoots)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Destroy() of each, and the frame that removes them.
void BM_DestroyRootsAtEndOfFrame(benchmark::State& state) {
  engine::Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<engine::GameObject*> roots = MakeRoots(engine, state.range(0));
    engine.Step(0.02f);
    state.ResumeTiming();
    for (engine::GameObject* go : roots) engine.Destroy(go);
    engine.Step(0.02f);
    state.PauseTiming();
    CheckEmpty(state, engine, 0);
    state.ResumeTiming();
  }
  PerObject(state);
}
BENCHMARK(BM_DestroyRootsAtEndOfFrame)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The frame whose single load of a one-object scene replaces the N roots.
void BM_SceneLoadReplacingRoots(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "gh-hierarchy-bench";
  fs::create_directories(folder);
  std::ofstream(folder / "Small.json") << R"({"objects": [{"name": "Small"}]})";
  engine::SceneManager::SetSceneFolder(folder);
  engine::Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    MakeRoots(engine, state.range(0));
    engine.Step(0.02f);
    state.ResumeTiming();
    engine::SceneManager::LoadScene("Small");
    engine.Step(0.02f);
    state.PauseTiming();
    CheckEmpty(state, engine, 1);
    state.ResumeTiming();
  }
  PerObject(state);
  fs::remove_all(folder);
}
BENCHMARK(BM_SceneLoadReplacingRoots)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
