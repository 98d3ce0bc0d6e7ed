#pragma once
// One comparison timed in one benchmark: each iteration of the benchmark's loop is one
// repetition that times every side once, one after the other, in CPU time of the benchmark's
// thread (ThreadClock). At the end each side's figure is the median of its repetitions, and the
// counter `ratio` is the median of the measured side over the median of the reference:
//
//   bench::Comparison cmp(state, 1000);            // 1,000 items (calls, objects) per repetition
//   for (auto _ : state) {
//     cmp.Time("ours_ns", [&] { ... });            // the measured side first
//     cmp.Time("reference_ns", [&] { ... });
//   }
//   cmp.Report("ours_ns", "reference_ns");          // counters: each side per item, and ratio
//
// Time(side, work) returns the time it took, for sides worked out from others (AddNs).
// A side's counter is nanoseconds per item (the median repetition divided by the items). Run
// with --benchmark_repetitions=N to see the spread of several runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "thread_clock.h"

namespace bench {

class Comparison {
 public:
  Comparison(benchmark::State& state, double items_per_repetition) : state_(state), items_(items_per_repetition) {}

  // Times `work` once and keeps the time as a repetition of `side`.
  template <class F>
  double Time(const std::string& side, F&& work) {
    auto t0 = ThreadClock::now();
    work();
    auto t1 = ThreadClock::now();
    Add(side, t1 - t0);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
  }
  void Add(const std::string& side, ThreadClock::duration d) {
    AddNs(side, std::chrono::duration<double, std::nano>(d).count());
  }
  // A repetition worked out from others (for example the difference of two frames timed in
  // the same repetition), in nanoseconds.
  void AddNs(const std::string& side, double ns) { samples_[side].push_back(ns); }

  // The median repetition of a side, in nanoseconds per item.
  double Median(const std::string& side) {
    std::vector<double>& v = samples_[side];
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) m = (m + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid))) / 2;
    return m / items_;
  }

  // Sets every side's median as a counter, and `ratio` = Median(measured) / Median(reference).
  void Report(const std::string& measured, const std::string& reference) {
    for (auto& [side, v] : samples_) state_.counters[side] = Median(side);
    const double ref = Median(reference);
    state_.counters["ratio"] = ref > 0 ? Median(measured) / ref : 0;
  }

 private:
  benchmark::State& state_;
  double items_;
  std::map<std::string, std::vector<double>> samples_;
};

}  // namespace bench
