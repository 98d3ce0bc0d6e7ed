// Swim-path sampling and map-grid lookups against bare references.
//
//   BM_SwimPathSampling       1,000 routes of 20 points (padded as GetCurved pads them), one
//                             Path::GetPoint per route per frame at that frame's position:
//                             per_sample
//   BM_BareCatmullRomLoop     the same routes and positions through a bare loop evaluating the
//                             same Catmull-Rom formula with no index checks: per_sample
//   BM_MapGridsFromLua        100,000 grid:getGridInfoByWorldPoint(x, y) calls from a Lua loop
//   BM_BareLuaTableLookup     100,000 t[i] reads of a Lua table of the same cells
// Compare the pairs of one run (ratio = the first's time over the second's).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "base/engine_lua.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/lua/luart.h"
#include "scene/fish_path.h"
#include "scene/level_components_lua.h"
#include "scene/map_grids.h"

namespace {

using engine::Vector3;

constexpr int kRoutes = 1000;
constexpr int kPoints = 20;

std::vector<std::vector<Vector3>> Routes() {
  std::vector<std::vector<Vector3>> routes(kRoutes);
  for (int r = 0; r < kRoutes; ++r) {
    auto& pts = routes[r];
    for (int i = 0; i < kPoints; ++i)
      pts.push_back({static_cast<float>(i * 10 + r % 7), std::sin(static_cast<float>(i + r)) * 5, 0});
    pts.insert(pts.begin(), pts.front());
    pts.push_back(pts.back());
  }
  return routes;
}

Vector3 BareCatmullRom(const Vector3* pts, int m, float t) {
  float f = static_cast<float>(m - 3) * t;
  int s = static_cast<int>(std::floor(f));
  if (s > m - 4) s = m - 4;
  const Vector3 &p0 = pts[s], &p1 = pts[s + 1], &p2 = pts[s + 2], &p3 = pts[s + 3];
  float u = f - static_cast<float>(s);
  return 0.5f * ((-p0 + 3.0f * p1 - 3.0f * p2 + p3) * (u * (u * u)) + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (u * u) +
                 (-p0 + p2) * u + 2.0f * p1);
}

void BM_SwimPathSampling(benchmark::State& state) {
  auto routes = Routes();
  int frame = 0;
  for (auto _ : state) {
    float t = static_cast<float>(frame++ % 240) / 240.0f;
    for (const auto& r : routes) benchmark::DoNotOptimize(FishPath::Path::GetPoint(r, t));
  }
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRoutes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwimPathSampling);

void BM_BareCatmullRomLoop(benchmark::State& state) {
  auto routes = Routes();
  int frame = 0;
  for (auto _ : state) {
    float t = static_cast<float>(frame++ % 240) / 240.0f;
    for (const auto& r : routes) benchmark::DoNotOptimize(BareCatmullRom(r.data(), static_cast<int>(r.size()), t));
  }
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRoutes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCatmullRomLoop);

constexpr int kLookups = 100000;

struct LuaGrid {
  LuaGrid() {
    AppFramework::BindEngineBasics(state);
    AppFramework::BindLevelComponents(state);
    grid = engine.CreateGameObject("grid")->AddComponent<AppFramework::MapGrids>();
    grid->grids = std::vector<int32_t>(96);
    for (int i = 0; i < 96; ++i) (*grid->grids)[i] = i;
    luart::Stack<AppFramework::MapGrids*>::Push(state.L(), grid);
    lua_setglobal(state.L(), "grid");
    state.DoString(
        "cells = {} for i = 1, 96 do cells[i] = i - 1 end "
        "function viaGrid(n) local s = 0 for i = 1, n do local x = (i % 8) - 3.5 local y = (i % 12) - 5.5 "
        "s = s + grid:getGridInfoByWorldPoint(x, y) end return s end "
        "function viaTable(n) local s = 0 for i = 1, n do local x = (i % 8) - 3.5 local y = (i % 12) - 5.5 "
        "s = s + cells[1 + math.floor(x + 4) + 8 * math.floor(y + 6)] end return s end");
  }
  engine::Engine engine;
  luart::LuaState state;
  AppFramework::MapGrids* grid = nullptr;
};

void RunLua(benchmark::State& state, const char* fn) {
  LuaGrid lg;
  luart::LuaFunction f = lg.state.GetFunction(fn);
  for (auto _ : state) benchmark::DoNotOptimize(f.Invoke<double>(kLookups));
  state.counters["per_lookup"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLookups, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_MapGridsFromLua(benchmark::State& state) { RunLua(state, "viaGrid"); }
void BM_BareLuaTableLookup(benchmark::State& state) { RunLua(state, "viaTable"); }
BENCHMARK(BM_MapGridsFromLua);
BENCHMARK(BM_BareLuaTableLookup);

}  // namespace

BENCHMARK_MAIN();
