// RsaBlockDecoder against blocks made by openssl with the private half of the test key
// (raw RSA, no padding: `pkeyutl -decrypt` with padding "none" is the bare private-key
// operation m ^ d mod n, the same as a raw signature, and unlike -sign takes a whole block).
#include <gtest/gtest.h>

#include "resources/crypto_settings.h"
#include "support/crypto_test_support.h"
#include "resources/rsa_block_decoder.h"

namespace {

using AppFramework::CryptoSettings;
using AppFramework::RsaBlockDecoder;
using namespace crypto_test;

const std::string kKey = GH_SOURCE_DIR "/tests/resources/data/rsa_test_key.pem";

class Rsa : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("openssl")) GTEST_SKIP() << "openssl is not installed";
  }
  // The 128-byte block that the public key turns back into `plain` (zero bytes in front).
  Bytes Block(std::string_view plain) {
    Bytes m(RsaBlockDecoder::kBlockSize - plain.size(), 0);
    m.insert(m.end(), plain.begin(), plain.end());
    WriteFile(dir / "m", m);
    const auto r = RunCommand("openssl pkeyutl -decrypt -inkey " + Quote(kKey) +
                       " -pkeyopt rsa_padding_mode:none -in " + Quote(dir / "m") + " -out " +
                       Quote(dir / "c") + " 2>&1");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return ReadFile(dir / "c");
  }
  static Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  ScratchDir dir;
};

TEST_F(Rsa, DefaultKeyIsThePublicHalfOfTheTestKey) {
  const auto r = RunCommand("openssl rsa -in " + Quote(kKey) + " -noout -modulus 2>/dev/null");
  ASSERT_EQ(r.exit_code, 0);
  const auto& blob = CryptoSettings::kDefaultRsaPublicKeyBlob;
  std::string hex;
  for (size_t i = 147; i >= 20; --i) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[blob[i] >> 4];
    hex += digits[blob[i] & 15];
  }
  EXPECT_EQ(r.output, "Modulus=" + hex + "\n");
  EXPECT_EQ(blob[16] | blob[17] << 8 | blob[18] << 16, 65537);
}

TEST_F(Rsa, BlocksDecodeAndJoin) {
  const Bytes hello = Block("hello, world");
  const Bytes game = Block("游戏 ✓");
  const Bytes zero(RsaBlockDecoder::kBlockSize, 0);
  struct Case {
    const char* name;
    Bytes data;
    std::string text;
  };
  const Case cases[] = {
      {"one block", hello, "hello, world"},
      {"two blocks", Join({hello, game}), "hello, world游戏 ✓"},
      {"trailing part ignored", Join({hello, {1, 2}}), "hello, world"},
      {"shorter than a block", Bytes(64, 9), ""},
      {"empty", {}, ""},
      {"zero block is empty", Join({zero, game}), "游戏 ✓"},
      {"ill-formed UTF-8", Block("a\xff" "b"), "a\uFFFDb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RsaBlockDecoder::Decode(c.data, false), c.text);
  }
  // A block not below the modulus still gives some text.
  EXPECT_NO_THROW(RsaBlockDecoder::Decode(Bytes(RsaBlockDecoder::kBlockSize, 0xFF), false));
}

TEST_F(Rsa, TrimCutsTheFraming) {
  // One block: the first character and the last five go.
  EXPECT_EQ(RsaBlockDecoder::Decode(Block("[payload12345"), true), "payload");
  EXPECT_EQ(RsaBlockDecoder::Decode(Block("✓游戏é😀12345"), true), "游戏é😀");
  // Several blocks: the last two characters go.
  EXPECT_EQ(RsaBlockDecoder::Decode(Join({Block("abc"), Block("def\r\n")}), true), "abcdef");
  EXPECT_EQ(RsaBlockDecoder::Decode(Join({Block("ab"), Block("é😀")}), true), "ab");
  // Too short for the cut.
  EXPECT_THROW(RsaBlockDecoder::Decode(Block("12345"), true), std::runtime_error);
  EXPECT_EQ(RsaBlockDecoder::Decode(Block("123456"), true), "");
  // 130 bytes are not exactly one block: the several-block cut applies.
  EXPECT_THROW(RsaBlockDecoder::Decode(Join({Block("x"), {1, 2}}), true), std::runtime_error);
  EXPECT_EQ(RsaBlockDecoder::Decode(Join({Block("xy"), {1, 2}}), true), "");
  EXPECT_THROW(RsaBlockDecoder::Decode(Bytes(64, 1), true), std::runtime_error);
}

}  // namespace
