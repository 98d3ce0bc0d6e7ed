#pragma once
// The CPU time of the calling thread, as a std::chrono clock: benchmarks on the shared,
// loaded build machine time their parts with it, so that the time a thread waits for a core
// is charged to none of them.
#include <time.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock, duration>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
};

}  // namespace bench
