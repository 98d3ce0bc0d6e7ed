// Costs of crossing between C++ and Lua through the runtime, each against the bare Lua C API
// doing the same work.
//
//   BM_HostMethodAgainstBareCall   a bound static method (two numbers in, one out) called from
//                                  a Lua loop, against a bare lua_CFunction doing the same;
//                                  ratio of the medians (comparison.h), aim <= 1.1
//   BM_HandleCallAgainstBareCall   a Lua function of two arguments called from C++ through a
//                                  LuaFunction handle, against the bare sequence with the
//                                  traceback handler fetched per call as the host's call does
//                                  (aim <= 1.1), and beside it against the stricter bare call
//                                  without a handler (ratio_no_handler)
//   BM_HostMethod_*, BM_HandleCall_*   each side alone, and the handle's other call forms
//                                  (Invoke, all results, inside a CallBatch)
//   BM_Property_Get/Set            get and set of an engine object's property from a Lua loop,
//                                  bound by hand (ClassBuilder::Property)
//   BM_DescribedProperty_Get/Set   the same through a class description (described.h), as
//                                  the engine's classes are bound
//   BM_DescribedPropertyAgainstBound   both, the described get and set against the bound
//                                  ones; ratio of the medians, aim <= 1.2
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/described.h"
#include "platform/lua/luart.h"
#include "comparison.h"

namespace {

constexpr int kLoop = 1000;  // Lua-side iterations per benchmark iteration

double Add(double a, double b) { return a + b; }

// What a hand-written binding does: check and convert both arguments, push the sum.
int BareAdd(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
  return 1;
}

class Crate : public engine::Object {
 public:
  Crate() : Object("crate") {}
  std::string TypeName() const override { return "Crate"; }
  double weight() const { return weight_; }
  void set_weight(double w) { weight_ = w; }

 private:
  double weight_ = 0;
};

// The same class again, described instead of bound by hand.
class Barrel : public engine::Object {
 public:
  Barrel() : Object("barrel") {}
  std::string TypeName() const override { return "Barrel"; }
  double weight() const { return weight_; }
  void set_weight(double w) { weight_ = w; }

 private:
  double weight_ = 0;
};

Crate* g_crate = nullptr;
Crate* GetCrate() { return g_crate; }
Barrel* g_barrel = nullptr;
Barrel* GetBarrel() { return g_barrel; }

struct Bench {
  Bench() {
    luart::Module(state, "Host").Class<Bench>("Math").StaticMethod<&Add>("Add");
    luart::Module(state, luart::kEngineModule)
        .Class<Crate>("Crate")
        .Property<&Crate::weight, &Crate::set_weight>("weight")
        .StaticMethod<&GetCrate>("Get");
    table.Describe<Barrel>("Barrel")
        .Property<&Barrel::weight, &Barrel::set_weight>("weight")
        .StaticMethod<&GetBarrel>("Get");
    luart::BindDescribedClasses(state, table);
    lua_newtable(state.L());
    lua_pushcfunction(state.L(), &BareAdd);
    lua_setfield(state.L(), -2, "Add");
    lua_setglobal(state.L(), "Bare");
    g_crate = &crate;
    g_barrel = &barrel;
  }
  luart::LuaFunction Loop(const char* body) {
    std::string code = "return function(n) local s = 0 " + std::string(body) + " return s end";
    return state.DoString(code)[0].AsFunction();
  }
  engine::ClassTable table;
  luart::LuaState state;
  Crate crate;
  Barrel barrel;
};

void BM_HostMethod_Bare(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local f = Bare.Add for i = 1, n do s = f(s, i) end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_HostMethod_Bound(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local f = Host.Math.Add for i = 1, n do s = f(s, i) end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_HandleCall_Bare(benchmark::State& st) {
  Bench b;
  lua_State* L = b.state.L();
  b.state.DoString("function Sum(a, b) return a + b end");
  lua_getglobal(L, "Sum");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    lua_pushnumber(L, 1);
    if (lua_pcall(L, 2, 1, 0) != 0) st.SkipWithError("pcall failed");
    // The result is checked, as the handle's Result<double> checks it.
    int is_number = 0;
    x = lua_tonumberx(L, -1, &is_number);
    if (!is_number) st.SkipWithError("not a number");
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(x);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// Sum(x, 1) through the handle with the low-level sequence, reading its one result.
double SumThroughHandle(luart::LuaFunction& fn, double x) {
  fn.BeginPCall();
  fn.Push(x);
  fn.Push(1.0);
  fn.PCall(1);
  x = fn.Result<double>(0);
  fn.EndPCall();
  return x;
}

// Calls Sum(x, 1) through the handle once an iteration.
void CallSumThroughHandle(benchmark::State& st, luart::LuaFunction& fn) {
  double x = 0;
  for (auto _ : st) x = SumThroughHandle(fn, x);
  benchmark::DoNotOptimize(x);
}

void BM_HandleCall_Handle(benchmark::State& st) {
  Bench b;
  b.state.DoString("function Sum(a, b) return a + b end");
  luart::LuaFunction fn = b.state.GetFunction("Sum");
  CallSumThroughHandle(st, fn);
}

// The same inside a CallBatch (as the timer walk makes its calls): the calls share one
// traceback handler.
void BM_HandleCall_HandleInBatch(benchmark::State& st) {
  Bench b;
  b.state.DoString("function Sum(a, b) return a + b end");
  luart::LuaFunction fn = b.state.GetFunction("Sum");
  luart::CallBatch batch;
  CallSumThroughHandle(st, fn);
}

// The same, keeping every result (LUA_MULTRET).
void BM_HandleCall_HandleAllResults(benchmark::State& st) {
  Bench b;
  b.state.DoString("function Sum(a, b) return a + b end");
  luart::LuaFunction fn = b.state.GetFunction("Sum");
  double x = 0;
  for (auto _ : st) {
    fn.BeginPCall();
    fn.Push(x);
    fn.Push(1.0);
    fn.PCall();
    x = fn.Result<double>(0);
    fn.EndPCall();
  }
  benchmark::DoNotOptimize(x);
}

void BM_HandleCall_Invoke(benchmark::State& st) {
  Bench b;
  b.state.DoString("function Sum(a, b) return a + b end");
  luart::LuaFunction fn = b.state.GetFunction("Sum");
  double x = 0;
  for (auto _ : st) x = fn.Invoke<double>(x, 1.0);
  benchmark::DoNotOptimize(x);
}

// ---- the comparisons (comparison.h): each iteration is one repetition of both sides

constexpr int kCalls = 1000;  // calls per repetition

// A host method from Lua: a Lua loop of 1,000 calls of the bound Host.Math.Add, against the
// same loop calling the bare lua_CFunction (luaL_checknumber twice, lua_pushnumber).
//
// Either side's cost depends on the state its loop runs in (what the JIT makes of the loop and
// where its machine code lands): with the address layout held fixed, one pair of loops gave a
// ratio that stayed put from one repetition of the pair to the next but moved between 1.08
// and 1.29 from one state to the next. So the pair is compiled kPlacements times, each copy
// with traces of its own, the repetitions go round the copies, and the side timed first
// alternates from one round to the next: each median is taken over all the copies (1.03-1.09
// in the same test).
constexpr int kPlacements = 8;

void BM_HostMethodAgainstBareCall(benchmark::State& st) {
  Bench b;
  std::vector<std::pair<luart::LuaFunction, luart::LuaFunction>> loops;
  for (int k = 0; k < kPlacements; ++k) {
    loops.emplace_back(b.Loop("local f = Host.Math.Add for i = 1, n do s = f(s, i) end"),
                       b.Loop("local f = Bare.Add for i = 1, n do s = f(s, i) end"));
  }
  bench::Comparison cmp(st, kLoop);
  size_t repetition = 0;
  for (auto _ : st) {
    luart::LuaFunction& bound = loops[repetition % kPlacements].first;
    luart::LuaFunction& bare = loops[repetition % kPlacements].second;
    auto time_bound = [&] { cmp.Time("bound_ns", [&] { benchmark::DoNotOptimize(bound.Invoke<double>(kLoop)); }); };
    auto time_bare = [&] { cmp.Time("bare_ns", [&] { benchmark::DoNotOptimize(bare.Invoke<double>(kLoop)); }); };
    if (repetition / kPlacements % 2 == 0) {
      time_bound();
      time_bare();
    } else {
      time_bare();
      time_bound();
    }
    ++repetition;
  }
  cmp.Report("bound_ns", "bare_ns");
}

// A Lua function of two arguments called from C++ at the host's top level through a
// LuaFunction handle (BeginPCall, Push, Push, PCall(1), Result<double>, EndPCall), against the
// bare sequence the host's call stands for: the traceback handler fetched from the registry,
// lua_rawgeti of the function, the arguments, lua_pcall with the handler, the result checked
// as a number, the result and the handler popped. bare_no_handler_ns is the stricter
// reference without a handler (lua_pcall with no message handler), ratio_no_handler against it.
void BM_HandleCallAgainstBareCall(benchmark::State& st) {
  Bench b;
  lua_State* L = b.state.L();
  b.state.DoString("function Sum(a, b) return a + b end");
  luart::LuaFunction fn = b.state.GetFunction("Sum");
  lua_getglobal(L, "Sum");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  const int handler = fn.token()->traceback_ref;
  bench::Comparison cmp(st, kCalls);
  double x = 0;
  bool failed = false;
  // The bare result check, as Result<double> checks it.
  auto take_number = [&](int index) {
    int is_number = 0;
    x = lua_tonumberx(L, index, &is_number);
    failed |= !is_number;
  };
  for (auto _ : st) {
    cmp.Time("handle_ns", [&] {
      for (int i = 0; i < kCalls; ++i) x = SumThroughHandle(fn, x);
    });
    cmp.Time("invoke_ns", [&] {
      for (int i = 0; i < kCalls; ++i) x = fn.Invoke<double>(x, 1.0);
    });
    cmp.Time("bare_ns", [&] {
      for (int i = 0; i < kCalls; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, x);
        lua_pushnumber(L, 1);
        failed |= lua_pcall(L, 2, 1, -4) != 0;
        take_number(-1);
        lua_pop(L, 2);
      }
    });
    cmp.Time("bare_no_handler_ns", [&] {
      for (int i = 0; i < kCalls; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, x);
        lua_pushnumber(L, 1);
        failed |= lua_pcall(L, 2, 1, 0) != 0;
        take_number(-1);
        lua_pop(L, 1);
      }
    });
  }
  if (failed) st.SkipWithError("a bare call failed");
  benchmark::DoNotOptimize(x);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  cmp.Report("handle_ns", "bare_ns");
  st.counters["ratio_no_handler"] = cmp.Median("handle_ns") / cmp.Median("bare_no_handler_ns");
  st.counters["ratio_invoke"] = cmp.Median("invoke_ns") / cmp.Median("bare_ns");
}

void BM_Property_Get(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local c = engine.Crate.Get() for i = 1, n do s = s + c.weight end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_Property_Set(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local c = engine.Crate.Get() for i = 1, n do c.weight = i end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_DescribedProperty_Get(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local c = engine.Barrel.Get() for i = 1, n do s = s + c.weight end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_DescribedProperty_Set(benchmark::State& st) {
  Bench b;
  auto loop = b.Loop("local c = engine.Barrel.Get() for i = 1, n do c.weight = i end");
  for (auto _ : st) benchmark::DoNotOptimize(loop.Invoke<double>(kLoop));
  st.SetItemsProcessed(st.iterations() * kLoop);
}

// A property of an engine object from Lua, get and set, 1,000 of each per repetition: the
// described class against the same class bound by hand.
void BM_DescribedPropertyAgainstBound(benchmark::State& st) {
  Bench b;
  auto described_get = b.Loop("local c = engine.Barrel.Get() for i = 1, n do s = s + c.weight end");
  auto bound_get = b.Loop("local c = engine.Crate.Get() for i = 1, n do s = s + c.weight end");
  auto described_set = b.Loop("local c = engine.Barrel.Get() for i = 1, n do c.weight = i end");
  auto bound_set = b.Loop("local c = engine.Crate.Get() for i = 1, n do c.weight = i end");
  bench::Comparison cmp(st, kLoop);
  for (auto _ : st) {
    cmp.Time("described_get_ns", [&] { benchmark::DoNotOptimize(described_get.Invoke<double>(kLoop)); });
    cmp.Time("bound_get_ns", [&] { benchmark::DoNotOptimize(bound_get.Invoke<double>(kLoop)); });
    cmp.Time("described_set_ns", [&] { benchmark::DoNotOptimize(described_set.Invoke<double>(kLoop)); });
    cmp.Time("bound_set_ns", [&] { benchmark::DoNotOptimize(bound_set.Invoke<double>(kLoop)); });
  }
  cmp.Report("described_get_ns", "bound_get_ns");
  st.counters["ratio_set"] = cmp.Median("described_set_ns") / cmp.Median("bound_set_ns");
}

BENCHMARK(BM_HostMethod_Bare);
BENCHMARK(BM_HostMethod_Bound);
BENCHMARK(BM_HandleCall_Bare);
BENCHMARK(BM_HandleCall_Handle);
BENCHMARK(BM_HandleCall_HandleInBatch);
BENCHMARK(BM_HandleCall_HandleAllResults);
BENCHMARK(BM_HandleCall_Invoke);
BENCHMARK(BM_HostMethodAgainstBareCall);
BENCHMARK(BM_HandleCallAgainstBareCall);
BENCHMARK(BM_Property_Get);
BENCHMARK(BM_Property_Set);
BENCHMARK(BM_DescribedProperty_Get);
BENCHMARK(BM_DescribedProperty_Set);
BENCHMARK(BM_DescribedPropertyAgainstBound);

}  // namespace

BENCHMARK_MAIN();
