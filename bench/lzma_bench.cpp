// LZMA files: Util's CompressFileLZMA / DecompressFileLZMA on a 64 MiB file against the same
// liblzma coder driven directly (same settings, same buffer sizes, plain read/write, no
// temporary file). The codec's output is durable (fsync before the rename), so the direct
// loop runs twice: without fsync (the bare coder) and with one fsync at the end (the same
// durability); CPU time shows the coder path, real time includes the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzma.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/util.h"

namespace {

using AppFramework::Util;

// Times compressing and decompressing one generated input, through Util and through a hand-written
// coder loop. The first benchmark body to call TheFiles builds the shared directory, before its
// timed loop starts, with the plain input and a packed copy made by Util. Each benchmark then
// reads one of those two and overwrites the same out file, so none depends on another's result.
// Direct decodes what Util packed, so its coder settings have to match that format.
constexpr size_t kSize = 64u << 20;
constexpr size_t kInBuffer = 256 * 1024;
constexpr size_t kOutBuffer = 1024 * 1024;

// Near-copies of one random block with a few text-like stretches: long matches inside the
// 4 MiB dictionary, as in packed game data that repeats itself.
std::vector<uint8_t> MakeData() {
  std::mt19937 rng(42);
  std::vector<uint8_t> block(256 * 1024);
  for (auto& b : block) b = static_cast<uint8_t>(rng());
  // The first 512 bytes of each 4096 become text, one eighth of the block; k % 10 keeps the index
  // off the literal's terminating zero.
  for (size_t i = 0; i < block.size(); i += 4096) {
    for (size_t k = 0; k < 512 && i + k < block.size(); ++k) block[i + k] = "lua asset "[k % 10];
  }
  std::vector<uint8_t> out;
  out.reserve(kSize);
  while (out.size() < kSize) {
    const size_t start = out.size();
    out.insert(out.end(), block.begin(), block.end());
    // Positions count from start, so only the newest copy changes and edits do not build up from
    // copy to copy.
    for (int k = 0; k < 64; ++k) out[start + rng() % block.size()] = static_cast<uint8_t>(rng());
  }
  out.resize(kSize);
  return out;
}

struct Files {
  std::string dir, plain, packed, out;
  Files() {
    // mkdtemp replaces the X's in place, hence a mutable string that holds the real name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gh-lzma-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    plain = dir + "/plain";
    packed = dir + "/plain.lzma";
    out = dir + "/out";
    const auto data = MakeData();
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      throw std::runtime_error("cannot write " + plain);
    }
    ::close(fd);
    Util::CompressFileLZMA(plain, packed);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& TheFiles() {
  // Built on the first call and destroyed at normal exit, which removes the directory.
  static Files files;
  return files;
}

// The coder loop without any of the file handling of the codec.
void Direct(const std::string& in_path, const std::string& out_path, bool compress, bool sync) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
  options.dict_size = 4u << 20;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.mode = LZMA_MODE_NORMAL;
  options.nice_len = 32;
  options.mf = LZMA_MF_BT4;
  options.depth = 0;
  options.ext_flags = 0;
  const int in = ::open(in_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  lzma_stream strm = LZMA_STREAM_INIT;
  std::vector<uint8_t> ibuf(kInBuffer), obuf(kOutBuffer);
  uint64_t left = 0;
  if (compress) {
    // With ext_flags 0 this filter writes no end marker, so a reader must stop by the size in the
    // header.
    const lzma_filter f[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_encoder(&strm, f) != LZMA_OK) throw std::runtime_error("encoder");
    // The first byte packs the settings as (pb * 5 + lp) * 9 + lc = (2 * 5 + 0) * 9 + 3 = 93 =
    // 0x5D. The next four are the dictionary size, little-endian: 0x400000, or 4 MiB. Change them
    // together with the options above.
    uint8_t head[13] = {0x5D, 0, 0, 0x40, 0};
    const uint64_t size = static_cast<uint64_t>(::lseek(in, 0, SEEK_END));
    ::lseek(in, 0, SEEK_SET);
    // Little-endian plain size in bytes 5 to 12; for 64 MiB only head[8] is nonzero, with value 4.
    for (int i = 0; i < 8; ++i) head[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    if (::write(out, head, 13) != 13) throw std::runtime_error("write");
  } else {
    uint8_t head[13];
    if (::read(in, head, 13) != 13) throw std::runtime_error("read");
    for (int i = 7; i >= 0; --i) left = (left << 8) | head[5 + i];
    // Keeps the dictionary between 4096 bytes and 4 MiB: a 100-byte file gets 4096, the 64 MiB one
    // keeps 4 MiB.
    options.dict_size = static_cast<uint32_t>(std::min<uint64_t>(options.dict_size, std::max<uint64_t>(left, 4096)));
    const lzma_filter f[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_decoder(&strm, f) != LZMA_OK) throw std::runtime_error("decoder");
  }
  bool eof = false;
  for (;;) {
    // Refill only once the coder has used up the buffer, or unread input would be overwritten.
    if (strm.avail_in == 0 && !eof) {
      const ssize_t got = ::read(in, ibuf.data(), ibuf.size());
      eof = got <= 0;
      strm.next_in = ibuf.data();
      strm.avail_in = got > 0 ? static_cast<size_t>(got) : 0;
    }
    size_t want = obuf.size();
    if (!compress) {
      if (left == 0) break;
      // Never ask for more than the header promised: with 300,000 bytes left, want is 300,000
      // rather than 1,048,576.
      want = static_cast<size_t>(std::min<uint64_t>(want, left));
    }
    strm.next_out = obuf.data();
    strm.avail_out = want;
    // eof never resets, so LZMA_FINISH, once given, stays in force as liblzma requires.
    const lzma_ret ret = lzma_code(&strm, eof ? LZMA_FINISH : LZMA_RUN);
    const size_t got = want - strm.avail_out;
    if (got && ::write(out, obuf.data(), got) != static_cast<ssize_t>(got)) throw std::runtime_error("write");
    left -= compress ? 0 : got;
    if (ret == LZMA_STREAM_END) break;
    // Truncated input ends here too: liblzma reports LZMA_BUF_ERROR after repeated calls without
    // progress.
    if (ret != LZMA_OK) throw std::runtime_error("coder");
  }
  lzma_end(&strm);
  if (sync) ::fsync(out);
  ::close(in);
  ::close(out);
}

void BM_CompressFileLZMA(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) Util::CompressFileLZMA(f.plain, f.out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
void BM_CompressDirect(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) Direct(f.plain, f.out, true, state.range(0) != 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
void BM_DecompressFileLZMA(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) Util::DecompressFileLZMA(f.packed, f.out);
  // Counts plain bytes, not packed ones, so rates compare across both directions.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
void BM_DecompressDirect(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) Direct(f.packed, f.out, false, state.range(0) != 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_CompressFileLZMA)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CompressDirect)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecompressFileLZMA)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_DecompressDirect)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
