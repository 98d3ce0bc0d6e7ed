// The installed package's reads: entries of any size in bounded blocks, from several threads
// at once, held to their declared sizes and checksums.
#include "platform/engine/files/package_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/zip_in_memory.h"

namespace fs = std::filesystem;
using engine::PackageArchive;

namespace {

using Bytes = std::vector<uint8_t>;

using Entry = test_support::ZipEntryIn;
using test_support::ZipInMemory;

// Writes a 32-bit field of the central directory record of `name` (offset within the record:
// 16 checksum, 20 compressed size, 24 size).
void SetCentralField(Bytes& zip, const std::string& name, size_t field, uint32_t value) {
  // The scan looks for the signature of a central directory record, whose fixed part is 46 bytes
  // long with the name right after it. The loop bound keeps both the signature and the name
  // comparison inside the buffer.
  for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != 1 || zip[at + 3] != 2) continue;
    if (std::string(zip.begin() + long(at) + 46, zip.begin() + long(at + 46 + name.size())) != name) continue;
    // ZIP fields are little-endian: 1000, which is 0x3E8, is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) zip[at + field + size_t(i)] = uint8_t(value >> (8 * i));
    return;
  }
  ADD_FAILURE() << "no central record of " << name;
}

// The fixed seed gives the same bytes on each run. Such bytes hardly deflate, so the compressed
// entry stays about as large as its content.
Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  return bytes;
}

class PackageArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("gh-package-archive-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Write(const Bytes& zip) {
    // The counter gives each archive its own file, so a later Write does not overwrite one that is
    // still open.
    const fs::path path = folder_ / ("p" + std::to_string(count_++) + ".apk");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    return path;
  }

  fs::path folder_;
  int count_ = 0;
};

// Entries far larger than a block, deflated and stored, read by four threads at once: each
// read sees its own entry whole, in blocks no larger than a block.
TEST_F(PackageArchiveTest, ThreadsReadEntriesOfAnySizeAtOnceInBoundedBlocks) {
  Bytes text;
  while (text.size() < (3u << 20)) {
    // The running size makes each line different, while the repeated words still let the text
    // deflate well.
    const std::string line = "local level = { id = " + std::to_string(text.size()) + ", reward = 'coin' }\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  const std::vector<Entry> entries = {{"assets/text.lua", text},
                                      {"assets/random.ab", Random(5u << 20, 1)},
                                      {"assets/stored.ab", Random(2u << 20, 2), true},
                                      {"assets/empty.txt", {}}};
  const PackageArchive archive(Write(ZipInMemory(entries)));
  std::vector<std::thread> readers;
  // Each thread writes to its own element and the vector is not resized while they run, so no lock
  // is needed.
  std::vector<std::string> problems(8);
  for (size_t t = 0; t < problems.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it. What is captured by reference
    // outlives the threads, which are joined below.
    readers.emplace_back([&, t] {
      // Eight threads share four entries, so threads 1 and 5 both read assets/random.ab and the
      // same entry is also read twice at once.
      const Entry& entry = entries[t % entries.size()];
      Bytes got;
      size_t largest = 0;
      const bool found = archive.ReadBlocks(entry.name, [&](std::span<uint8_t> block) {
        largest = std::max(largest, block.size());
        got.insert(got.end(), block.begin(), block.end());
      });
      // The return value tells a missing entry from an empty one: assets/empty.txt must be found
      // and deliver no bytes.
      if (!found) problems[t] = entry.name + " not found";
      else if (got != entry.content) problems[t] = entry.name + " read differently";
      else if (largest > PackageArchive::kBlockSize) problems[t] = entry.name + " came in a block of " + std::to_string(largest);
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (const std::string& problem : problems) EXPECT_EQ(problem, "");
  EXPECT_EQ(archive.Read("assets/stored.ab"), entries[2].content);
}

TEST_F(PackageArchiveTest, DataThatDoesNotMatchItsDeclaredSizesOrChecksumIsRefused) {
  // Each case changes one central directory field of an otherwise valid archive, and `why` is a
  // phrase the error must contain.
  struct Case {
    const char* name;
    bool stored;
    size_t field;    // the central field changed
    uint32_t value;
    const char* why;
  };
  // An entry of 8 MiB of zeros (deflated to a few KiB) or a stored one of 100 KiB.
  const Case cases[] = {
      {"declared 10 bytes, inflates to 8 MiB", false, 24, 10, "longer than its declared size"},
      {"declared longer than it inflates", false, 24, (8u << 20) + 1, "shorter than its declared size"},
      {"compressed size past its stream", false, 20, 0, "compressed"},
      {"stored with sizes that differ", true, 24, 1000, "sizes differ"},
      {"checksum", false, 16, 12345, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes content(c.stored ? 100000 : 8u << 20, 0);
    Bytes zip = ZipInMemory({{"assets/big.bin", content, c.stored}, {"assets/other.txt", {'o', 'k'}}});
    // The local header keeps the true values. Just the central record is changed, and the archive
    // still opens with it.
    SetCentralField(zip, "assets/big.bin", c.field, c.value);
    std::unique_ptr<PackageArchive> archive = PackageArchive::TryOpen(Write(zip));
    ASSERT_TRUE(archive) << "the zip library opens it; the read refuses it";
    size_t received = 0;
    try {
      archive->ReadBlocks("assets/big.bin", [&](std::span<uint8_t> block) { received += block.size(); });
      ADD_FAILURE() << "read without an error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("assets/big.bin"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    // Field 24 is the size, so there the changed value is the bound: 10 bytes in the first case,
    // although the stream inflates to 8 MiB. For the other fields the real content size is the
    // bound.
    const uint64_t declared = c.field == 24 ? c.value : content.size();
    EXPECT_LE(received, declared) << "nothing past the declared size reaches the reader";
    EXPECT_EQ(archive->Read("assets/other.txt"), Bytes({'o', 'k'})) << "the other entries still read";
  }
}

}  // namespace
