// The repeating-key XOR mask of Util: xor and xorfile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/crypto_test_support.h"
#include "resources/util.h"

namespace {

using AppFramework::Util;
using namespace crypto_test;

TEST(Xor, EachByteUsesTheKeyByteAtItsIndexModuloTheKeyLength) {
  struct Case {
    Bytes data;
    std::string key;
    Bytes expected;
  };
  const Case cases[] = {
      {{0x00, 0x01, 0xFF, 0x10}, "\x0F", {0x0F, 0x0E, 0xF0, 0x1F}},
      // Two-byte key: even indices use the first byte, odd ones the second.
      {{0x00, 0x00, 0x00, 0x00, 0x00}, "\x01\x02", {0x01, 0x02, 0x01, 0x02, 0x01}},
      // A key longer than the data: only its first bytes are used.
      {{0xAA, 0xAA}, "\x0F\xF0\x55", {0xA5, 0x5A}},
      // The key restarts after its last byte (6 letters, like the data files' key).
      {ToBytes("abcdefgh"), "abcdef", {0, 0, 0, 0, 0, 0, 'g' ^ 'a', 'h' ^ 'b'}},
      {{}, "key", {}},
      {{}, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::xor_(c.data, c.key), c.expected);
  }
}

TEST(Xor, TwiceGivesTheDataBackAndTheInputStaysUnchanged) {
  const Bytes data = RandomBytes(10007, 21);
  const Bytes copy = data;
  const Bytes masked = Util::xor_(data, "qmzkwf");
  EXPECT_EQ(data, copy);
  EXPECT_NE(masked, data);
  EXPECT_EQ(Util::xor_(masked, "qmzkwf"), data);
}

// Data that goes by in blocks of any size is masked as the whole would be, each block from
// its offset in the whole.
TEST(Xor, BlocksAtTheirOffsetsMaskAsTheWholeDoes) {
  const Bytes data = RandomBytes(10007, 23);
  const std::string key = "0123456789abcdef0123456789abcdef";
  const Bytes whole = Util::xor_(data, key);
  for (size_t block : {1u, 5u, 31u, 32u, 33u, 4096u, 10007u}) {
    SCOPED_TRACE(block);
    Bytes pieces = data;
    for (size_t at = 0; at < pieces.size(); at += block) {
      Util::XorInPlace(std::span<uint8_t>(pieces).subspan(at, std::min(block, pieces.size() - at)), key, at);
    }
    EXPECT_EQ(pieces, whole);
  }
}

TEST(Xor, EmptyKeyWithDataIsAnError) {
  EXPECT_THROW(Util::xor_({1, 2, 3}, ""), std::runtime_error);
}

TEST(XorFile, MasksIntoANewOrTheSameFile) {
  ScratchDir dir;
  const Bytes data = RandomBytes(5000, 22);
  WriteFile(dir / "in", data);
  ::chmod((dir / "in").c_str(), 0444);  // inputs are only read
  WriteFile(dir / "out", "an older, longer file that is replaced completely");
  Util::xorfile(dir / "in", dir / "out", "ab");
  EXPECT_EQ(ReadFile(dir / "out"), Util::xor_(data, "ab"));
  EXPECT_EQ(ReadFile(dir / "in"), data);

  Util::xorfile(dir / "out", dir / "out", "ab");
  EXPECT_EQ(ReadFile(dir / "out"), data);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
}

TEST(XorFile, FailuresLeaveTheOutputAlone) {
  ScratchDir dir;
  WriteFile(dir / "out", "old");
  EXPECT_THROW(Util::xorfile(dir / "missing", dir / "out", "k"), std::runtime_error);
  WriteFile(dir / "in", "data");
  EXPECT_THROW(Util::xorfile(dir / "in", dir / "out", ""), std::runtime_error);
  EXPECT_THROW(Util::xorfile(dir / "in", dir / "no-such-folder/out", "k"), std::runtime_error);
  EXPECT_EQ(ReadFile(dir / "out"), ToBytes("old"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
