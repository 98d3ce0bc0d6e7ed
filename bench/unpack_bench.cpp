// First-run unpack, whole program: the runner `gamehost` starts on a fresh simulated Android
// device whose package is installed and runs until the game's "Main" starts, against `cp -r`
// of the same loose files (and `unzip -q` of the same package) in the same run.
//
// Cases (each iteration runs the runner and its references once, interleaved; the figures are
// medians over the iterations):
//   BM_FirstRunUnpack/screen/files     5,000 or 20,000 files, 100 MiB in all (log-normal sizes,
//                                      median near 6 KiB, a few above 1 MiB), with the sample
//                                      game's boot scene as it is (screen:1) or without its
//                                      "Screen" object (screen:0);
//   BM_LargeFiles/mib                  10 files of 10 or 40 MiB each (memory must not grow with
//                                      the files);
//   BM_WithInstall                     the 5,000-file package installed by the runner itself
//                                      (--install), its peak memory;
//   BM_ArchiveParts                    10 files of 25 MiB in a package made with
//                                      --archive-parts 3 (the joined archive is held once).
//
// What is measured, per iteration:
//   runner     fork/exec of gamehost until the package's "Main" writes its marker line to the
//              (unbuffered) standard error; the runner is then killed, the run is over. This
//              covers the process start, the boot scene, the version check, the unpack (copies
//              on the I/O workers), the sync of the data folder, the stored version, the
//              managers and the Lua start. The installation is not part of it unless the case
//              says so: the package is put in place beforehand (a hard link at the installed
//              package's path), as the system installer would.
//   cp         fork/exec of `cp -r GAME DEST`.
//   cp+sync    the same, then `sync -f DEST`: the runner makes the unpack durable with one
//              sync of the file system before it stores the version, so this is the copy
//              with the same durability.
//   unzip+sync `unzip -q PACKAGE -d DEST`, then `sync -f DEST` (the 5,000- and 20,000-file
//              cases): a plain extract of the whole package, equally durable.
// Each timed part starts after a sync(), so no one pays for another's write-back. The manual
// time of the benchmark is the runner's median; the counters give the references' medians,
// the ratios of the medians (x_cp_sync = runner / (cp+sync), x_unzip_sync), the runner's
// phases (start: to the first progress line; copy: first to last progress line; finish: last
// progress line to "Main") and the peak resident memory (ru_maxrss from wait4, the largest of
// the iterations) of the runner and of cp.
//
// Two thirds of the files hold random bytes (packed bundles, incompressible), one third
// text-like data. The packages are built with gh-package's defaults. Files go under the
// system's temporary folder (TMPDIR), which must hold about 1.5 GiB for the 40 MiB case.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTotalBytes = 100ull << 20;
constexpr const char* kAppId = "com.example.game";
constexpr const char* kMainLine = "unpack bench: Main started";
constexpr const char* kProgressLine = "个文件需要解压";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts `args` with standard output to /dev/null and standard error to `err_fd` (or
// /dev/null when -1).
pid_t Spawn(const std::vector<std::string>& args, int err_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

struct Finished {
  int status = 0;
  long maxrss_kib = 0;
};

Finished Reap(pid_t pid) {
  Finished f;
  struct rusage usage {};
  while (::wait4(pid, &f.status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  f.maxrss_kib = usage.ru_maxrss;
  return f;
}

bool Succeeded(const Finished& f) { return WIFEXITED(f.status) && WEXITSTATUS(f.status) == 0; }

// Runs a program to its end; returns the seconds it took, or nothing when it failed.
std::optional<double> RunTimed(const std::vector<std::string>& args, Finished* finished = nullptr) {
  const auto start = Clock::now();
  const Finished f = Reap(Spawn(args));
  const double took = Seconds(Clock::now() - start);
  if (finished) *finished = f;
  if (!Succeeded(f)) return std::nullopt;
  return took;
}

// What a corpus holds.
struct CorpusShape {
  int files = 0;
  uint64_t file_bytes = 0;  // 0: log-normal sizes, 100 MiB in all; else each file this size
  int archive_parts = 0;    // > 0: the package brings the files in that many archive parts
  bool operator==(const CorpusShape&) const = default;
};

// The game folder and its package, made once for the cases that share them.
struct Corpus {
  fs::path dir, game, package, scene, scene_without_screen;
  uint64_t bytes = 0;
  CorpusShape shape;

  explicit Corpus(const CorpusShape& s) : shape(s) {
    std::string pattern = (fs::temp_directory_path() / "gh-unpack-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + pattern);
    dir = pattern;
    game = dir / "game";
    package = dir / "game.apk";
    MakeGame();
    MakeScenes();
    std::vector<std::string> build = {GH_PACKAGE_TOOL, "build", "--input", game.string(), "--output", package.string(),
                                      "--quiet"};
    if (shape.archive_parts > 0) {
      build.push_back("--archive-parts");
      build.push_back(std::to_string(shape.archive_parts));
    }
    if (!RunTimed(build)) throw std::runtime_error("gh-package failed to build " + package.string());
  }
  ~Corpus() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::vector<uint64_t> Sizes(std::mt19937_64& rng) const {
    const int files = shape.files;
    if (shape.file_bytes > 0) return std::vector<uint64_t>(files, shape.file_bytes);
    std::lognormal_distribution<double> spread(0.0, 1.6);
    std::vector<double> weights(files);
    for (double& w : weights) w = spread(rng);
    double sum = 0;
    for (double w : weights) sum += w;
    std::vector<uint64_t> sizes(files);
    uint64_t total = 0;
    for (int i = 0; i < files; ++i) {
      sizes[i] = std::max<uint64_t>(64, static_cast<uint64_t>(weights[i] / sum * static_cast<double>(kTotalBytes)));
      total += sizes[i];
    }
    // The largest file takes up the rounding, so the total is exact.
    auto largest = std::max_element(sizes.begin(), sizes.end());
    *largest = *largest + kTotalBytes - total;
    return sizes;
  }

  void MakeGame() {
    std::mt19937_64 rng(20240607);
    const std::vector<uint64_t> sizes = Sizes(rng);
    static constexpr const char* kWords[] = {"local", "function", "end", "return", "self", "then", "if",
                                             "table", "insert", "nil", "true", "false", "id", "name",
                                             "level", "reward", "coin", "=", "{", "}", ",", "\n"};
    std::vector<uint8_t> buffer;
    for (int i = 0; i < shape.files; ++i) {
      fs::path path;
      buffer.clear();
      buffer.reserve(sizes[i] + 16);
      if (i % 3 == 2) {
        path = game / "data" / ("group" + std::to_string(i % 10)) / ("table" + std::to_string(i) + ".txt");
        while (buffer.size() < sizes[i]) {
          const char* word = kWords[rng() % std::size(kWords)];
          buffer.insert(buffer.end(), word, word + std::char_traits<char>::length(word));
          buffer.push_back(' ');
        }
        buffer.resize(sizes[i]);
      } else {
        path = game / "res" / ("group" + std::to_string(i % 40)) / ("bundle" + std::to_string(i) + ".ab");
        buffer.resize(sizes[i]);
        for (size_t k = 0; k < buffer.size(); k += 8) {
          const uint64_t v = rng();
          std::memcpy(buffer.data() + k, &v, std::min<size_t>(8, buffer.size() - k));
        }
      }
      Write(path, buffer);
      bytes += buffer.size();
    }
    const std::string main_lua = std::string("io.stderr:write(\"") + kMainLine + "\\n\")\n";
    Write(game / "lua" / "Main.lua", std::vector<uint8_t>(main_lua.begin(), main_lua.end()));
    const std::string config = R"({"main_version": 1})";
    Write(game / "config.json", std::vector<uint8_t>(config.begin(), config.end()));
  }

  void MakeScenes() {
    scene = fs::path(GH_SOURCE_DIR) / "examples" / "sample-game" / "boot.json";
    std::ifstream in(scene);
    nlohmann::json json = nlohmann::json::parse(in);
    auto& objects = json.at("objects");
    for (auto it = objects.begin(); it != objects.end();) {
      it = it->value("name", "") == "Screen" ? objects.erase(it) : it + 1;
    }
    // The copy lives in another folder: the pictures the boot scene names go beside it.
    for (const auto& entry : fs::directory_iterator(scene.parent_path())) {
      if (entry.is_regular_file() && entry.path().extension() == ".png")
        fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    scene_without_screen = dir / "boot-without-screen.json";
    const std::string text = json.dump(1);
    Write(scene_without_screen, std::vector<uint8_t>(text.begin(), text.end()));
  }

  static void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
};

// One corpus at a time (each takes up to 1.5 GiB of the temporary folder).
Corpus& TheCorpus(const CorpusShape& shape) {
  static std::unique_ptr<Corpus> corpus;
  if (!corpus || !(corpus->shape == shape)) {
    corpus.reset();
    corpus = std::make_unique<Corpus>(shape);
  }
  return *corpus;
}

// One run of the runner on a fresh device, until "Main" starts.
struct RunnerRun {
  bool ok = false;
  std::string log;  // the end of the log, when it failed
  double total = 0, first_progress = 0, last_progress = 0;
  long maxrss_kib = 0;
};

// `install`: the package the runner installs itself (--install), else none (installed
// beforehand).
RunnerRun RunRunner(const fs::path& root, const fs::path& scene, const fs::path& install = {}) {
  RunnerRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const auto start = Clock::now();
  // Frames without end: the run is over when "Main" has started.
  std::vector<std::string> args = {GH_GAMEHOST, "run", "--scene", scene.string(), "--device-root", root.string(),
                                   "--platform", "android", "--frames", "100000000"};
  if (!install.empty()) {
    args.push_back("--install");
    args.push_back(install.string());
  }
  const pid_t pid = Spawn(args, fds[1]);
  ::close(fds[1]);
  std::string pending, all;
  bool seen_progress = false, killed = false;
  char chunk[4096];
  for (;;) {
    // A runner that stays silent for a minute is stuck: it is killed and the run fails.
    struct pollfd ready {fds[0], POLLIN, 0};
    if (::poll(&ready, 1, 60000) == 0) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const double now = Seconds(Clock::now() - start);
    pending.append(chunk, static_cast<size_t>(got));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      all += line + "\n";
      if (line.find(kProgressLine) != std::string::npos) {
        if (!seen_progress) run.first_progress = now;
        seen_progress = true;
        run.last_progress = now;
      } else if (!killed && line.find(kMainLine) != std::string::npos) {
        run.total = now;
        run.ok = true;
        // The archive-parts unpack shows no progress lines: its phases all count as copying.
        if (!seen_progress) run.last_progress = now;
        ::kill(pid, SIGKILL);
        killed = true;
      }
    }
  }
  ::close(fds[0]);
  const Finished f = Reap(pid);
  run.maxrss_kib = f.maxrss_kib;
  if (!run.ok) run.log = all.size() > 3000 ? all.substr(all.size() - 3000) : all;
  return run;
}

size_t CountFiles(const fs::path& folder) {
  size_t n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) ++n;
  return n;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// How a case runs.
struct CaseSetup {
  CorpusShape corpus;
  bool screen = false;   // the boot scene with its "Screen" object
  bool install = false;  // the runner installs the package itself
  bool unzip = false;    // time `unzip -q` + `sync -f` too
};

// Runs one case: per iteration the runner on a fresh device, then `cp -r` + `sync -f` (and
// `unzip -q` + `sync -f`), each after a sync(); reports the medians and their ratios.
void RunCase(benchmark::State& state, const CaseSetup& setup) {
  Corpus& corpus = TheCorpus(setup.corpus);
  const fs::path& scene = setup.screen ? corpus.scene : corpus.scene_without_screen;
  std::vector<double> runner, cp, cp_sync, unzip_sync, start, copy, finish;
  long runner_peak = 0, cp_peak = 0;
  int iteration = 0;
  {
    // One run of each, untimed, so the first timed one finds the caches as the others do.
    const fs::path root = corpus.dir / "device-warm-up";
    const fs::path copy_dest = corpus.dir / "copy-warm-up";
    if (!setup.install) {
      const fs::path installed = root / "data" / "app" / kAppId / "base.apk";
      fs::create_directories(installed.parent_path());
      fs::copy_file(corpus.package, installed);
    }
    RunRunner(root, scene, setup.install ? corpus.package : fs::path());
    RunTimed({"cp", "-r", corpus.game.string(), copy_dest.string()});
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::remove_all(copy_dest, ignored);
  }
  for (auto _ : state) {
    const fs::path root = corpus.dir / ("device-" + std::to_string(iteration));
    const fs::path copy_dest = corpus.dir / ("copy-" + std::to_string(iteration));
    const fs::path extract = corpus.dir / ("unzip-" + std::to_string(iteration));
    ++iteration;
    std::error_code ignored;
    fs::remove_all(root, ignored);  // left by a run that failed
    fs::remove_all(copy_dest, ignored);
    fs::remove_all(extract, ignored);
    if (!setup.install) {
      const fs::path installed = root / "data" / "app" / kAppId / "base.apk";
      fs::create_directories(installed.parent_path());
      std::error_code link_error;
      fs::create_hard_link(corpus.package, installed, link_error);
      if (link_error) fs::copy_file(corpus.package, installed);
    }

    ::sync();
    const RunnerRun run = RunRunner(root, scene, setup.install ? corpus.package : fs::path());
    if (!run.ok) {
      state.SkipWithError(("the runner did not reach \"Main\" after an unpack; its log:\n" + run.log).c_str());
      break;
    }
    const fs::path data = root / "data" / "data" / kAppId / "files" / "appframework";
    if (iteration == 1 && CountFiles(data) < static_cast<size_t>(corpus.shape.files)) {
      state.SkipWithError(("the data folder " + data.string() + " holds too few files").c_str());
      break;
    }

    ::sync();
    Finished cp_finished;
    const std::optional<double> cp_took = RunTimed({"cp", "-r", corpus.game.string(), copy_dest.string()}, &cp_finished);
    const std::optional<double> sync_took = RunTimed({"sync", "-f", copy_dest.string()});
    if (!cp_took || !sync_took) {
      state.SkipWithError("cp -r or sync -f failed");
      break;
    }
    if (setup.unzip) {
      ::sync();
      const auto unzip_start = Clock::now();
      const bool unzipped = RunTimed({"unzip", "-q", corpus.package.string(), "-d", extract.string()}) &&
                            RunTimed({"sync", "-f", extract.string()});
      if (!unzipped) {
        state.SkipWithError("unzip -q or sync -f failed");
        break;
      }
      unzip_sync.push_back(Seconds(Clock::now() - unzip_start));
    }
    state.SetIterationTime(run.total);
    runner.push_back(run.total);
    cp.push_back(*cp_took);
    cp_sync.push_back(*cp_took + *sync_took);
    start.push_back(run.first_progress);
    copy.push_back(run.last_progress - run.first_progress);
    finish.push_back(run.total - run.last_progress);
    runner_peak = std::max(runner_peak, run.maxrss_kib);
    cp_peak = std::max(cp_peak, cp_finished.maxrss_kib);

    fs::remove_all(root, ignored);
    fs::remove_all(copy_dest, ignored);
    fs::remove_all(extract, ignored);
  }
  if (runner.empty()) return;
  state.counters["runner_s"] = Median(runner);
  state.counters["cp_s"] = Median(cp);
  state.counters["cp_sync_s"] = Median(cp_sync);
  state.counters["x_cp_sync"] = Median(runner) / Median(cp_sync);
  if (!unzip_sync.empty()) {
    state.counters["unzip_sync_s"] = Median(unzip_sync);
    state.counters["x_unzip_sync"] = Median(runner) / Median(unzip_sync);
  }
  state.counters["start_s"] = Median(start);
  state.counters["copy_s"] = Median(copy);
  state.counters["finish_s"] = Median(finish);
  state.counters["runner_peak_MiB"] = static_cast<double>(runner_peak) / 1024.0;
  state.counters["cp_peak_MiB"] = static_cast<double>(cp_peak) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus.bytes));
  state.SetLabel(std::to_string(corpus.shape.files) + " files, " + std::to_string(corpus.bytes >> 20) + " MiB" +
                 (setup.install ? ", --install" : "") +
                 (corpus.shape.archive_parts ? ", " + std::to_string(corpus.shape.archive_parts) + " archive parts" : ""));
}

void BM_FirstRunUnpack(benchmark::State& state) {
  RunCase(state, {.corpus = {.files = static_cast<int>(state.range(1))}, .screen = state.range(0) != 0, .unzip = true});
}

void BM_LargeFiles(benchmark::State& state) {
  RunCase(state, {.corpus = {.files = 10, .file_bytes = static_cast<uint64_t>(state.range(0)) << 20}});
}

void BM_WithInstall(benchmark::State& state) {
  RunCase(state, {.corpus = {.files = 5000}, .install = true});
}

void BM_ArchiveParts(benchmark::State& state) {
  RunCase(state, {.corpus = {.files = 10, .file_bytes = 25ull << 20, .archive_parts = 3}});
}

// In this order, so that the cases that share a corpus run one after the other.
BENCHMARK(BM_FirstRunUnpack)
    ->ArgNames({"screen", "files"})
    ->Args({1, 5000})
    ->Args({0, 5000})
    ->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_WithInstall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_FirstRunUnpack)
    ->ArgNames({"screen", "files"})
    ->Args({0, 20000})
    ->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LargeFiles)->ArgName("mib")->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_ArchiveParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
