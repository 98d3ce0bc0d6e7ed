// md5file on a 64 MiB file against the md5sum tool on the same file, page cache warm for both.
//
//   BM_md5file          Util::md5file called in this process
//   BM_md5fileProcess   the gh-md5file program (md5file as a whole process)
//   BM_md5sum           the md5sum program
// Both programs are started the same way (posix_spawn, no shell, standard output read
// through a pipe to its end), so the comparison is process to process. Aim: BM_md5fileProcess
// at most 1.0 x BM_md5sum.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

extern "C" char** environ;

// Runs `program file` (found on PATH when the name has no "/"), reads its standard output to
// the end and waits for it; true when it exits 0 having printed the 32-digit digest.
bool RunDigestProgram(const char* program, const std::string& file) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  if (spawned != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.size() > 32 && text[32] == ' ';
}

void BM_md5fileProcess(benchmark::State& state) {
  const std::string& path = TheFile().path;
  for (auto _ : state) {
    if (!RunDigestProgram(GH_MD5FILE_TOOL, path)) state.SkipWithError("gh-md5file failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_md5sum(benchmark::State& state) {
  const std::string& path = TheFile().path;
  for (auto _ : state) {
    if (!RunDigestProgram("md5sum", path)) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_md5file)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_md5fileProcess)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
