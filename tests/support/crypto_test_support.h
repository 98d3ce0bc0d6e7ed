/*
 * Gives tests files on disk, results of shell commands and reproducible input data. A test can
 * take a path from the scratch folder object, write to it, quote it into a command line and then
 * look at the exit code and standard output. A file that cannot be opened raises an exception,
 * while a failed command shows only in its exit code. The functions share no state, and generated
 * data depends on nothing but size and seed.
 */
#pragma once
// Small helpers of the hash, cipher and file-format tests: a scratch folder, whole-file
// reads and writes, and running the reference command-line tools (xz, openssl, md5sum, ...).
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace crypto_test {

using Bytes = std::vector<uint8_t>;

// Owns one folder for its own lifetime. It cannot be copied, because the first copy destroyed
// would delete the folder under the other.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string; afterwards
    // the string holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "gh-crypto-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    // The error_code overloads keep the destructor from throwing. Owner rights are added back
    // first, since a folder a test made read-only could not be emptied.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Only builds the path; nothing is created.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // Names of the folder's entries, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting makes the result comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open leaves the stream failed, and the write does not
  // clear that.
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Single-quoted for the shell.
inline std::string Quote(const std::string& text) {
  // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'. Empty text gives '', still one argument.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output
};

// Exit code -1 means that the pipe could not be opened or that the shell did not exit normally,
// for example when killed by a signal. Output is read to its end before pclose collects the
// status.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1").exit_code == 0;
}

// Deterministic bytes: random, or text-like (words from a small vocabulary, so that the
// LZMA coder finds matches at many distances).
inline Bytes RandomBytes(size_t size, uint32_t seed) {
  // The standard fixes the output sequence of mt19937, so a seed gives the same bytes with every
  // library.
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline Bytes TextLikeBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ", "game ", "level ", "score ", "coin ", "fish ",
                                       "swim ", "path ", "timer ", "bundle ", "lua ", "asset ",
                                       "\n", "0", "1", "2", "3", "42 ", "{", "}", "=", ", "};
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    // The size test inside the loop cuts the last word short, so the result has exactly the
    // requested size.
    for (; *w && out.size() < size; ++w) out.push_back(static_cast<uint8_t>(*w));
    if (rng() % 16 == 0 && out.size() < size) out.push_back(static_cast<uint8_t>(rng()));
  }
  return out;
}

// Many near-copies of one random block: long matches inside the dictionary and few short
// ones, so that the LZMA coder runs fast over large inputs.
inline Bytes RepetitiveBytes(size_t size, uint32_t seed) {
  const Bytes block = RandomBytes(256 * 1024, seed);
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const size_t start = out.size();
    // The last copy may be partial: for 300 KiB the passes take 262144 and then 45056 bytes. The
    // loop condition keeps this above zero, which the modulo below relies on.
    const size_t take = std::min(block.size(), size - start);
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
    for (int k = 0; k < 64; ++k) out[start + rng() % take] = static_cast<uint8_t>(rng());
  }
  return out;
}

}  // namespace crypto_test
