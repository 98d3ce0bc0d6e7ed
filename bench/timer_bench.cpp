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
//   BM_FiringAgainstBareCall   the comparison in one run: each iteration times a frame with
//                              10,000 timers of which 1,000 fire, a frame with the 9,000 idle
//                              timers alone, and 1,000 bare calls; per_firing is the
//                              difference of the two frames per firing, bare_call the bare
//                              call of one reference, ratio their quotient; bare_own_ref is
//                              the bare call through 1,000 references, one per timer, as the
//                              timers hold them; scan_ns is the idle frame per record
//                              (what visiting the firing record costs, part of per_firing).
// Aim: ratio (per_firing / bare_call) at most 1.2.
// The comparison is timed in CPU time of the benchmark's thread, so that the time the thread
// waits for a core on a loaded machine is charged to none of its parts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager.h"
#include "resources/timer_manager_lua.h"
#include "thread_clock.h"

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
  using Clock = bench::ThreadClock;
  Clock::duration with_firings{}, without{}, bare{}, bare_own{};
  auto call = [L](int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 1.0 / 60);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  };
  for (auto _ : state) {
    auto t0 = Clock::now();
    firing.engine.Step(1.0f / 60);
    auto t1 = Clock::now();
    idle.engine.Step(1.0f / 60);
    auto t2 = Clock::now();
    for (int i = 0; i < kFiring; ++i) call(refs[0]);
    auto t3 = Clock::now();
    for (int i = 0; i < kFiring; ++i) call(refs[i]);
    auto t4 = Clock::now();
    with_firings += t1 - t0;
    without += t2 - t1;
    bare += t3 - t2;
    bare_own += t4 - t3;
  }
  for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
  const double n = static_cast<double>(state.iterations()) * kFiring;
  auto ns = [n](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / n; };
  const double per_firing = ns(with_firings - without);
  state.counters["per_firing_ns"] = per_firing;
  state.counters["bare_call_ns"] = ns(bare);
  state.counters["bare_own_ref_ns"] = ns(bare_own);
  state.counters["ratio"] = per_firing / ns(bare);
  // What visiting one record costs (the idle frame per record): a firing includes one visit.
  state.counters["scan_ns"] = ns(without) * kFiring / (kLive - kFiring);
}

BENCHMARK(BM_FrameWithoutTimers);
BENCHMARK(BM_WalkIdle)->Arg(10000);
BENCHMARK(BM_WalkFiring)->Args({10000, 1000});
BENCHMARK(BM_BarePCall)->Arg(1000);
BENCHMARK(BM_HandlePCall)->Arg(1000);
BENCHMARK(BM_FiringAgainstBareCall);

}  // namespace

BENCHMARK_MAIN();
