// Costs of crossing between C++ and Lua through the runtime, each against the bare Lua C API
// doing the same work, in one run; the ratios are printed after the table.
//
//   host_method      a bound static method (two numbers in, one out) called from a Lua loop,
//                    against a bare lua_CFunction doing the same (aim: <= 1.5x);
//   handle_call      a Lua function of two arguments called from C++ through a LuaFunction
//                    handle (BeginPCall/Push/PCall/Result/EndPCall; and Invoke), against bare
//                    lua_rawgeti + lua_pcall (aim: <= 1.15x); also inside a CallBatch;
//   property         get and set of an engine object's property from a Lua loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/objects/object.h"
#include "platform/lua/luart.h"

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

Crate* g_crate = nullptr;
Crate* GetCrate() { return g_crate; }

struct Bench {
  Bench() {
    luart::Module(state, "Host").Class<Bench>("Math").StaticMethod<&Add>("Add");
    luart::Module(state, luart::kEngineModule)
        .Class<Crate>("Crate")
        .Property<&Crate::weight, &Crate::set_weight>("weight")
        .StaticMethod<&GetCrate>("Get");
    lua_newtable(state.L());
    lua_pushcfunction(state.L(), &BareAdd);
    lua_setfield(state.L(), -2, "Add");
    lua_setglobal(state.L(), "Bare");
    g_crate = &crate;
  }
  luart::LuaFunction Loop(const char* body) {
    std::string code = "return function(n) local s = 0 " + std::string(body) + " return s end";
    return state.DoString(code)[0].AsFunction();
  }
  luart::LuaState state;
  Crate crate;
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

// Calls Sum(x, 1) through the handle once an iteration, reading its one result.
void CallSumThroughHandle(benchmark::State& st, luart::LuaFunction& fn) {
  double x = 0;
  for (auto _ : st) {
    fn.BeginPCall();
    fn.Push(x);
    fn.Push(1.0);
    fn.PCall(1);
    x = fn.Result<double>(0);
    fn.EndPCall();
  }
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

BENCHMARK(BM_HostMethod_Bare);
BENCHMARK(BM_HostMethod_Bound);
BENCHMARK(BM_HandleCall_Bare);
BENCHMARK(BM_HandleCall_Handle);
BENCHMARK(BM_HandleCall_HandleInBatch);
BENCHMARK(BM_HandleCall_HandleAllResults);
BENCHMARK(BM_HandleCall_Invoke);
BENCHMARK(BM_Property_Get);
BENCHMARK(BM_Property_Set);

// Shows the median of the repetitions and keeps the fastest repetition of each benchmark (the
// least disturbed by other work on the machine) for the ratios printed at the end. The ratios
// are of CPU time of the benchmark's thread, which leaves out the time it waits for a core.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type != Run::RT_Iteration) {
        if (r.aggregate_name == "median") shown.push_back(r);
        continue;
      }
      double t = r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      std::string name = r.run_name.function_name;
      auto it = ns.find(name);
      if (it == ns.end() || t < it->second) ns[name] = t;
    }
    ConsoleReporter::ReportRuns(shown.empty() ? runs : shown);
  }
};

void PrintRatio(const RatioReporter& r, const char* what, const char* measured, const char* bare, double aim,
                double per) {
  auto m = r.ns.find(measured), b = r.ns.find(bare);
  if (m == r.ns.end() || b == r.ns.end()) return;
  std::printf("%-50s %8.1f ns vs %8.1f ns bare  ratio %.2f (aim <= %.2f)\n", what, m->second / per,
              b->second / per, m->second / b->second, aim);
}

}  // namespace

int main(int argc, char** argv) {
  // Unless told otherwise: several repetitions, interleaved, so one run gives stable ratios.
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
  static char kRepetitions[] = "--benchmark_repetitions=7";
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitions) {
    args.push_back(kRepetitions);
    args.push_back(kInterleave);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "host method from Lua, per call", "BM_HostMethod_Bound", "BM_HostMethod_Bare", 1.5, kLoop);
  PrintRatio(reporter, "Lua function via handle, per call", "BM_HandleCall_Handle", "BM_HandleCall_Bare", 1.15, 1);
  PrintRatio(reporter, "Lua function via handle in a CallBatch, per call", "BM_HandleCall_HandleInBatch",
             "BM_HandleCall_Bare", 1.15, 1);
  PrintRatio(reporter, "Lua function via handle (all results), per call", "BM_HandleCall_HandleAllResults",
             "BM_HandleCall_Bare", 1.3, 1);
  PrintRatio(reporter, "Lua function via handle (Invoke), per call", "BM_HandleCall_Invoke", "BM_HandleCall_Bare",
             1.3, 1);
  for (const char* name : {"BM_Property_Get", "BM_Property_Set"}) {
    auto it = reporter.ns.find(name);
    if (it != reporter.ns.end()) std::printf("%-50s %8.1f ns per access\n", name, it->second / kLoop);
  }
  benchmark::Shutdown();
  return 0;
}
