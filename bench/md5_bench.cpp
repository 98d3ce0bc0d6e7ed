// md5file on a 64 MiB file against the md5sum tool on the same file (whole process, page
// cache warm for both).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/util.h"

namespace {

constexpr size_t kSize = 64u << 20;

struct File {
  std::string dir, path;
  File() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gh-md5-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    path = dir + "/data";
    std::vector<uint8_t> data(kSize);
    std::mt19937_64 rng(7);
    for (size_t i = 0; i < kSize; i += 8) {
      const uint64_t v = rng();
      for (int k = 0; k < 8; ++k) data[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      throw std::runtime_error("cannot write " + path);
    }
    ::close(fd);
  }
  ~File() { std::filesystem::remove_all(dir); }
};

File& TheFile() {
  static File file;
  return file;
}

void BM_md5file(benchmark::State& state) {
  const std::string& path = TheFile().path;
  for (auto _ : state) benchmark::DoNotOptimize(AppFramework::Util::md5file(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_md5sum(benchmark::State& state) {
  const std::string command = "md5sum '" + TheFile().path + "'";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
    }
    if (!pipe || ::pclose(pipe) != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_md5file)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
