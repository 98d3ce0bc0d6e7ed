// The timer manager's per-frame walk with 10,000 live timers, 1,000 of which fire into Lua each
// frame, against a bare protected call of a registry reference doing the same Lua work.
//
//   BM_FrameWithoutTimers      one engine frame with the manager and no timers (the fixed cost
//                              every walk below includes)
//   BM_WalkIdle/10000          10,000 timers scanned, none firing: per_timer = cost of one scan
//   BM_WalkFiring/10000/1000   10,000 timers scanned, 1,000 firing into a Lua function:
//                              per_timer is the whole frame per timer, per_firing_gross the
//                              whole frame per firing (scans included)
//   BM_BarePCall/1000          1,000 calls: lua_rawgeti of the function's registry reference,
//                              the argument, lua_pcall: per_call
//   BM_HandlePCall/1000        1,000 calls through the runtime's allocation-free handle call
//                              sequence (what a firing uses): per_call
//   BM_FiringAgainstBareCall   the comparison (comparison.h): each iteration (a repetition)
//                              times a frame with 10,000 timers of which 1,000 fire
//                              (frame_ns), a frame with the 9,000 idle timers alone
//                              (idle_frame_ns), and 1,000 bare calls of one reference
//                              (bare_call_ns); per_firing_ns is the difference of the two
//                              frames of a repetition, per firing; ratio is the median
//                              per_firing over the median bare_call; bare_own_ref is the bare
//                              call through 1,000 references, one per timer, as the timers
//                              hold them; scan_ns is the idle frame per record (what visiting
//                              the firing record costs, part of per_firing).
// Aim: ratio at most 1.2. Timed in CPU time of the benchmark's thread, so that the time the
// thread waits for a core on a loaded machine is charged to none of its parts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager.h"
#include "resources/timer_manager_lua.h"
#include "comparison.h"

namespace {

constexpr const char kTick[] = "n = 0 function tick(dt) n = n + dt end";

// An engine with a timer manager holding `idle` timers that never fire and `firing` timers
// that fire into Lua every frame, interleaved.
struct Walk {
  engine::Engine engine;
  luart::LuaState lua;

  Walk(int idle, int firing) {
    engine.CreateGameObject("GameManager")->AddComponent<AppFramework::TimerManager>();
    AppFramework::BindTimerManager(lua);
    lua.DoString(kTick);
    lua.DoString("local m, idle, firing = AppFramework.TimerManager.Instanse, " + std::to_string(idle) + ", " +
                 std::to_string(firing) + R"(
      local total = idle + firing
      local every = firing > 0 and math.floor(total / firing) or total + 1
      for i = 1, total do
        if i % every == 0 and firing > 0 then
          m:addSchedule(0, -1, tick)
          firing = firing - 1
        else
          m:addSchedule(1e9, -1, tick)
        end
      end
    )");
    engine.Step(1.0f / 60);  // starts the manager and takes the timers over
  }
};

void PerItem(benchmark::State& state, const char* name, double per_iteration) {
  state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * per_iteration,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameWithoutTimers(benchmark::State& state) {
  Walk walk(0, 0);
  for (auto _ : state) walk.engine.Step(1.0f / 60);
}

void BM_WalkIdle(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  Walk walk(live, 0);
  for (auto _ : state) walk.engine.Step(1.0f / 60);
  PerItem(state, "per_timer", live);
}

void BM_WalkFiring(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  const int firing = static_cast<int>(state.range(1));
  Walk walk(live - firing, firing);
  for (auto _ : state) walk.engine.Step(1.0f / 60);
  PerItem(state, "per_timer", live);
  PerItem(state, "per_firing_gross", firing);
}

void BM_BarePCall(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  luart::LuaState lua;
  lua.DoString(kTick);
  lua_State* L = lua.L();
  lua_getglobal(L, "tick");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_pushnumber(L, 1.0 / 60);
      if (lua_pcall(L, 1, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
      }
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  PerItem(state, "per_call", calls);
}

void BM_HandlePCall(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  luart::LuaState lua;
  lua.DoString(kTick);
  luart::LuaFunction tick = lua.GetFunction("tick");
  const float dt = 1.0f / 60;
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      tick.BeginPCall();
      tick.Push(dt);
      tick.PCall(0);
      tick.EndPCall();
    }
  }
  PerItem(state, "per_call", calls);
}

void BM_FiringAgainstBareCall(benchmark::State& state) {
  constexpr int kLive = 10000, kFiring = 1000;
  Walk firing(kLive - kFiring, kFiring);
  Walk idle(kLive - kFiring, 0);
  lua_State* L = idle.lua.L();
  // One reference, as the limit is stated, and one reference per timer, as the timers hold
  // them (the same function each time, as in the walk).
  std::vector<int> refs(kFiring);
  for (int& r : refs) {
    lua_getglobal(L, "tick");
    r = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  auto call = [L](int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 1.0 / 60);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  };
  bench::Comparison cmp(state, kFiring);
  for (auto _ : state) {
    const double with_firings = cmp.Time("frame_ns", [&] { firing.engine.Step(1.0f / 60); });
    const double without = cmp.Time("idle_frame_ns", [&] { idle.engine.Step(1.0f / 60); });
    cmp.AddNs("per_firing_ns", with_firings - without);
    cmp.Time("bare_call_ns", [&] {
      for (int i = 0; i < kFiring; ++i) call(refs[0]);
    });
    cmp.Time("bare_own_ref_ns", [&] {
      for (int i = 0; i < kFiring; ++i) call(refs[i]);
    });
  }
  for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
  cmp.Report("per_firing_ns", "bare_call_ns");
  // What visiting one record costs (the idle frame per record): a firing includes one visit.
  state.counters["scan_ns"] = cmp.Median("idle_frame_ns") * kFiring / (kLive - kFiring);
}

BENCHMARK(BM_FrameWithoutTimers);
BENCHMARK(BM_WalkIdle)->Arg(10000);
BENCHMARK(BM_WalkFiring)->Args({10000, 1000});
BENCHMARK(BM_BarePCall)->Arg(1000);
BENCHMARK(BM_HandlePCall)->Arg(1000);
BENCHMARK(BM_FiringAgainstBareCall);

}  // namespace

BENCHMARK_MAIN();
