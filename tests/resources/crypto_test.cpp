// MD5, DES and Base64 of Util, against md5sum, openssl and base64.
#include <gtest/gtest.h>

#include "support/crypto_test_support.h"
#include "resources/util.h"

namespace {

using AppFramework::Util;
using luart::LuaByteBuffer;
using namespace crypto_test;

// Writes two lower-case digits per byte, high half first, which is the form md5sum prints, so
// digests compare as plain strings: 0x0a gives "0a".
std::string HexOf(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Takes two digits per byte, so "6100" gives 0x61, 0x00. The bound i + 1 < size drops a lone last
// digit, and std::stoi throws on a pair such as "zz".
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

LuaByteBuffer Buf(const Bytes& bytes) { return LuaByteBuffer(bytes); }
LuaByteBuffer Buf(std::string_view bytes) { return LuaByteBuffer(bytes); }

// The three suites are aliases of this fixture, so they share its helpers but report under their
// own names. GoogleTest builds a new fixture object for each test, so dir is made anew each time.
class Tools : public ::testing::Test {
 protected:
  void RequireTool(const char* tool) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // The first field of `md5sum file`.
  std::string Md5sum(const std::string& path) {
    const auto r = RunCommand("md5sum " + Quote(path));
    EXPECT_EQ(r.exit_code, 0);
    // An MD5 digest is 16 bytes, so its hex form fills the first 32 characters; the file name
    // printed after it is cut off.
    return r.output.substr(0, 32);
  }
  ScratchDir dir;
};

// ---- MD5

using Md5 = Tools;

TEST_F(Md5, TextAndBufferDigestsMatchMd5sum) {
  RequireTool("md5sum");
  // The explicit length 3 keeps the NUL and the "b" behind it; built from the bare literal, the
  // string would end at "a". The 1000 characters run over many of MD5's 64-byte blocks.
  const std::string texts[] = {"", "abc", "héllo wörld ✓", std::string("a\0b", 3),
                               std::string(1000, 'x')};
  for (const std::string& text : texts) {
    WriteFile(dir / "t", text);
    const std::string expected = Md5sum(dir / "t");
    EXPECT_EQ(Util::md5(text), expected);
    // With the flag, md5 returns a variant: hex text for false, raw bytes for true. std::get
    // throws on the other alternative, so the type is checked along with the digest.
    EXPECT_EQ(std::get<std::string>(Util::md5(text, false)), expected);
    const auto raw = std::get<LuaByteBuffer>(Util::md5(text, true));
    EXPECT_EQ(HexOf(raw.buffer), expected);
    EXPECT_EQ(HexOf(Util::md5RawData(Buf(text)).buffer), expected);
  }
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Md5, TextEncodingsDigestTheEncodedBytes) {
  struct Case {
    const char* encoding;
    Bytes bytes;  // "aé€😀" in that encoding
  };
  const std::string text = "a\u00e9\u20ac\U0001F600";
  // No byte order mark is part of the expected bytes. U+1F600 needs a surrogate pair in UTF-16:
  // 0xF600 splits into D83D and DE00, stored little-endian as 3d d8 00 de. A character the
  // encoding lacks becomes one '?', even this one.
  const Case cases[] = {
      {"utf-8", ToBytes(text)},
      {"UTF-16", FromHex("6100e900ac203dd800de")},
      {"utf-16be", FromHex("006100e920acd83dde00")},
      {"utf-32", FromHex("61000000e9000000ac20000000f60100")},
      {"ascii", ToBytes("a???")},
      {"iso-8859-1", FromHex("61e93f3f")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(std::get<std::string>(Util::md5(text, false, c.encoding)),
              HexOf(Util::md5RawData(Buf(c.bytes)).buffer));
  }
  EXPECT_THROW(Util::md5(text, false, "ebcdic"), std::runtime_error);
}

TEST_F(Md5, FileDigestMatchesMd5sum) {
  RequireTool("md5sum");
  // Empty, and larger than the read buffer with a partial last read.
  for (size_t size : {size_t{0}, size_t{3u << 20} + 17}) {
    const std::string path = dir / ("f" + std::to_string(size));
    WriteFile(path, RandomBytes(size, 11));
    ::chmod(path.c_str(), 0444);
    // The file is read-only by now, so md5file has to manage without write access.
    EXPECT_EQ(Util::md5file(path), Md5sum(path));
  }
}

TEST_F(Md5, FileFailuresCarryThePrefix) {
  // The second path exists but is a directory, so a check for existence alone would not catch it.
  for (const std::string& path : {dir / "missing", dir.path().string()}) {
    try {
      Util::md5file(path);
      // Without this, a call that throws nothing would skip the catch block and the test would
      // pass.
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// ---- DES

using Des = Tools;

TEST_F(Des, EncryptMatchesOpensslAndDecryptGivesTheTextBack) {
  RequireTool("openssl");
  const std::string key_hex = "133457799bbcdff1";
  const LuaByteBuffer key = Buf(FromHex(key_hex));
  const std::string texts[] = {"", "hello", "8 bytes!", "nine byte", "héllo wörld, ✓ 游戏",
                               std::string(100, 'z')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto cipher = Util::EncryptDES(key, text);
    ASSERT_TRUE(cipher);
    // The length is rounded up to whole 8-byte blocks and no block is added to a full one: 5 bytes
    // give 8, 8 give 8, 9 give 16, and empty text gives 0.
    EXPECT_EQ(cipher->size(), (text.size() + 7) / 8 * 8);
    Bytes padded = ToBytes(text);
    // The zero padding is done by hand and openssl runs with -nopad, because its own padding would
    // add different bytes and make the last block differ.
    padded.resize(cipher->size(), 0);
    WriteFile(dir / "plain", padded);
    // OpenSSL 3 keeps single DES in its legacy provider. The default provider has to be named too,
    // since loading one explicitly stops it from being loaded by itself.
    const auto r = RunCommand("openssl enc -des-ecb -nopad -K " + key_hex +
                       " -provider legacy -provider default -in " + Quote(dir / "plain") +
                       " 2>/dev/null");
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(HexOf(cipher->buffer), HexOf(ToBytes(r.output)));
    // The padding zeros vanish on the way back because decrypted text ends at the first NUL.
    EXPECT_EQ(Util::DecryptDES(key, *cipher), text);
  }
}

TEST_F(Des, DecryptedTextHonoursByteOrderMarksAndEndsAtNul) {
  const LuaByteBuffer key = Buf(FromHex("0e329232ea6d0d73"));
  struct Case {
    const char* name;
    Bytes plain;
    std::string text;
  };
  // The utf-32le mark ff fe 00 00 begins with the utf-16le mark ff fe, so the longer one must be
  // tried first. Read as UTF-16, that case would start with a NUL and give empty text. In the
  // ill-formed case the cut-off pair e2 82 yields one replacement character, not two.
  const Case cases[] = {
      {"utf-8 mark", FromHex("efbbbf616263"), "abc"},
      {"utf-16le mark", FromHex("fffe6800e900"), "h\u00e9"},
      {"utf-16be mark", FromHex("feff006800e9"), "h\u00e9"},
      {"utf-32le mark", FromHex("fffe00003df60100"), "\U0001F63D"},
      {"utf-32be mark", FromHex("0000feff0001f63d"), "\U0001F63D"},
      {"nul inside", ToBytes(std::string("ab\0cd", 5)), "ab"},
      {"ill-formed utf-8", FromHex("61ff62e282"), "a\uFFFDb\uFFFD"},
      {"lone surrogate", FromHex("fffe00d86100"), "\uFFFDa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The string is only a carrier for raw bytes here: encryption must pass them on unchanged,
    // ill-formed ones included, for decryption to see the marks.
    const auto cipher = Util::EncryptDES(key, std::string(c.plain.begin(), c.plain.end()));
    ASSERT_TRUE(cipher);
    EXPECT_EQ(Util::DecryptDES(key, *cipher), c.text);
  }
}

TEST_F(Des, BadKeysAndLengthsGiveNothing) {
  // DES ignores the lowest bit of each key byte, so keys have to be compared without it: 0xe1 and
  // 0xe0 both count as 0xe0.
  const char* bad_keys[] = {
      "01010101010101",    // 7 bytes
      "010203040506070809",  // 9 bytes
      "0101010101010101",  // weak
      "0000000000000000",  // weak, parity bits aside
      "fefefefefefefefe",  // weak
      "01fe01fe01fe01fe",  // semi-weak
      "1fe01fe00ef10ef1",  // semi-weak
      "e1e0e1e0f0f1f0f1",  // weak e0e0e0e0f1f1f1f1 with other parity bits
      "00ff00ff00ff00ff",  // semi-weak 01fe01fe01fe01fe with other parity bits
  };
  for (const char* hex : bad_keys) {
    SCOPED_TRACE(hex);
    EXPECT_FALSE(Util::EncryptDES(Buf(FromHex(hex)), "text"));
    // Eight bytes are a whole block, so the key alone is the reason for the refusal.
    EXPECT_FALSE(Util::DecryptDES(Buf(FromHex(hex)), Buf(Bytes(8, 1))));
  }
  const LuaByteBuffer key = Buf(FromHex("133457799bbcdff1"));
  EXPECT_FALSE(Util::DecryptDES(key, Buf(Bytes(7, 1))));
  // Empty input is a success with empty text, which differs from the empty optional that a partial
  // block gives.
  EXPECT_EQ(Util::DecryptDES(key, Buf(Bytes{})), "");
  // A wrong but valid key yields some text, not a failure.
  const auto cipher = Util::EncryptDES(key, "secret text");
  EXPECT_TRUE(Util::DecryptDES(Buf(FromHex("0e329232ea6d0d73")), *cipher));
}

// ---- Base64

using Base64 = Tools;

TEST_F(Base64, MatchesTheBase64Tool) {
  RequireTool("base64");
  // The sizes go up in steps of 7, and 7 leaves 1 when divided by 3, so the lengths pass through
  // all three remainders and thus through two, one and no padding signs.
  for (size_t size = 0; size <= 10; ++size) {
    const Bytes data = RandomBytes(size * 7, static_cast<uint32_t>(size));
    WriteFile(dir / "d", data);
    const auto encoded = RunCommand("base64 -w0 " + Quote(dir / "d"));
    EXPECT_EQ(Util::LuaByteBuffer2Base64String(Buf(data)), encoded.output);
    // The tool's default output wraps lines; white space is skipped.
    const auto wrapped = RunCommand("base64 " + Quote(dir / "d"));
    // The tool breaks lines after 76 characters, so 63 and 70 bytes, which encode to 84 and 96
    // characters, have a line break inside the text.
    EXPECT_TRUE(Util::Base64String2LuaByteBuffer(wrapped.output).buffer == data);
  }
}

TEST_F(Base64, DecodingSkipsWhiteSpaceAndRefusesBadText) {
  struct Good {
    std::string text;
    std::string bytes;
  };
  // "QR==" carries the bits 010000 010001: the first eight make 0x41, "A", and the last four,
  // 0001, are dropped, so it decodes like "QQ==".
  const Good good[] = {
      {"", ""},         {"   \n", ""},       {"QQ==", "A"},
      {"QUI=", "AB"},   {"QUJD", "ABC"},     {" Q U\tJ\r\nD ", "ABC"},
      {"QUJD\nRA==\n", "ABCD"},              {"QR==", "A"},  // unused low bits are ignored
      {"AAECAw==", std::string("\0\1\2\3", 4)},
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.text);
    EXPECT_EQ(Util::Base64String2LuaByteBuffer(g.text).view(), g.bytes);
  }
  // These cover incomplete groups, padding that is misplaced or followed by more text, the URL
  // alphabet's "-" and "_", and a byte above 127, which is negative where char is signed.
  const char* bad[] = {"Q", "QQ", "QQ=", "QUJ", "QUJDR", "QUJ*", "Q===", "====", "=QUJ",
                       "QQ==QQ==", "QQ=A", "QUJD=", "QU-_", "QUJ\x80"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Util::Base64String2LuaByteBuffer(text), std::runtime_error);
  }
  EXPECT_EQ(Util::LuaByteBuffer2Base64String(Buf(Bytes{})), "");
}

}  // namespace
