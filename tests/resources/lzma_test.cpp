// The LZMA file format: our files against xz and the LZMA SDK's lzma_alone, theirs against
// our reader, and what a damaged or lying file does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "support/crypto_test_support.h"
#include "resources/lzma_codec.h"
#include "resources/util.h"

// Address-space limits do not work under the sanitizers, which reserve huge shadow areas.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GH_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GH_UNDER_SANITIZER 1
#endif
#endif

namespace {

using AppFramework::LzmaFileCodec;
using AppFramework::Util;
using namespace crypto_test;

Bytes Header(uint8_t props, uint32_t dict, uint64_t size) {
  Bytes h{props};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(dict >> (8 * i)));
  for (int i = 0; i < 8; ++i) h.push_back(static_cast<uint8_t>(size >> (8 * i)));
  return h;
}

void SetSizeField(Bytes& file, uint64_t size) {
  for (int i = 0; i < 8; ++i) file[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

bool NoTempFiles(const ScratchDir& dir) {
  for (const auto& name : dir.Entries()) {
    if (name.find(".tmp-") != std::string::npos) return false;
  }
  return true;
}

#ifndef GH_UNDER_SANITIZER
// Decodes in a child process with room for the test itself but far too little address space
// for a 1.5 GiB dictionary; exits 0 when the output came out right.
[[noreturn]] void DecodeUnderAddressSpaceLimit(const std::string& in, const std::string& out) {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
  const rlimit rl{limit, limit};
  ::setrlimit(RLIMIT_AS, &rl);
  int code = 0;
  try {
    Util::DecompressFileLZMA(in, out);
    code = ReadFile(out) == ToBytes("0123456789") ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    code = 1;
  }
  // The child runs the test from its start, so the scratch folder is its own; _Exit skips
  // the destructor that would remove it.
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(in).parent_path(), ec);
  std::_Exit(code);
}
#endif

class LzmaFile : public ::testing::Test {
 protected:
  Bytes Compress(const Bytes& data) {
    WriteFile(dir / "plain", data);
    Util::CompressFileLZMA(dir / "plain", dir / "packed");
    return ReadFile(dir / "packed");
  }
  Bytes Decompress(const Bytes& file) {
    WriteFile(dir / "in.lzma", file);
    Util::DecompressFileLZMA(dir / "in.lzma", dir / "out");
    return ReadFile(dir / "out");
  }
  // Expects DecompressFileLZMA to fail with `message` and leave no output behind.
  void ExpectRefused(const Bytes& file, const std::string& message) {
    WriteFile(dir / "bad.lzma", file);
    try {
      Util::DecompressFileLZMA(dir / "bad.lzma", dir / "never");
      ADD_FAILURE() << "no error; expected: " << message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "never"));
    EXPECT_TRUE(NoTempFiles(dir));
  }
  void RequireTool(const char* tool) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }

  ScratchDir dir;
};

TEST_F(LzmaFile, OurFilesHaveTheFixedHeaderAndXzReadsThem) {
  RequireTool("xz");
  const Bytes cases[] = {{},
                         ToBytes("a"),
                         ToBytes("hello hello hello hello"),
                         RandomBytes(70000, 1),
                         TextLikeBytes(600000, 2)};
  for (const Bytes& data : cases) {
    SCOPED_TRACE("size " + std::to_string(data.size()));
    const Bytes file = Compress(data);
    ASSERT_GE(file.size(), 13u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), Header(0x5D, 4u << 20, data.size()));
    const auto xz = RunCommand("xz --format=lzma -dc " + Quote(dir / "packed"));
    EXPECT_EQ(xz.exit_code, 0);
    EXPECT_TRUE(ToBytes(xz.output) == data);
    EXPECT_TRUE(Decompress(file) == data);
  }
}

TEST_F(LzmaFile, EmptyInputIsAHeaderAndTheCoderFlush) {
  const Bytes file = Compress({});
  // No end marker: after the header only the range coder's five flush bytes.
  EXPECT_EQ(file.size(), 13u + 5u);
  EXPECT_TRUE(Decompress(file).empty());
}

TEST_F(LzmaFile, ReadsFilesOfOtherEncoders) {
  RequireTool("xz");
  RequireTool("lzma_alone");
  const Bytes data = TextLikeBytes(300000, 3);
  WriteFile(dir / "data", data);
  const std::string in = Quote(dir / "data"), out = Quote(dir / "peer.lzma");
  struct Case {
    const char* name;
    std::string command;
    int64_t size_patch;  // 0: as written; else write data.size() + (size_patch - 1)
  };
  const Case cases[] = {
      // Unknown length and an end marker.
      {"xz", "xz --format=lzma -c " + in + " > " + out, 0},
      {"xz other lc/lp/pb", "xz --format=lzma --lzma1=preset=1,lc=0,lp=2,pb=0 -c " + in + " > " + out, 0},
      // Known length, no end marker; a small dictionary that the data wraps many times.
      {"lzma_alone", "lzma_alone e " + in + " " + out + " -d16", 0},
      {"lzma_alone -eos", "lzma_alone e -eos " + in + " " + out, 0},
      // Known length and an end marker right after it.
      {"lzma_alone -eos, length stated", "lzma_alone e -eos " + in + " " + out, 1},
      // An end marker before the stated length ends the output there.
      {"lzma_alone -eos, length too long", "lzma_alone e -eos " + in + " " + out, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunCommand("{ " + c.command + "; } >/dev/null 2>&1").exit_code, 0);
    Bytes file = ReadFile(dir / "peer.lzma");
    if (c.size_patch != 0) SetSizeField(file, data.size() + (c.size_patch - 1));
    EXPECT_TRUE(Decompress(file) == data);
  }
}

TEST_F(LzmaFile, SixtyFourMebibytesRoundTrip) {
  RequireTool("xz");
  const Bytes data = RepetitiveBytes(64u << 20, 4);
  const Bytes file = Compress(data);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), Header(0x5D, 4u << 20, data.size()));
  ASSERT_EQ(RunCommand("xz --format=lzma -dc " + Quote(dir / "packed") + " > " + Quote(dir / "xz.out"))
                .exit_code,
            0);
  EXPECT_TRUE(ReadFile(dir / "xz.out") == data);
  Util::DecompressFileLZMA(dir / "packed", dir / "out");
  EXPECT_TRUE(ReadFile(dir / "out") == data);
}

TEST_F(LzmaFile, TruncatedFilesFail) {
  const Bytes file = Compress(TextLikeBytes(200000, 5));
  ExpectRefused(Bytes(file.begin(), file.begin() + 7), "truncated header");
  for (size_t keep : {size_t{13}, size_t{13 + 3}, size_t{13 + 100}, file.size() / 2}) {
    SCOPED_TRACE("kept " + std::to_string(keep));
    ExpectRefused(Bytes(file.begin(), file.begin() + keep), "truncated stream");
  }
  // Unknown length and no end marker: the stream runs out before it ends.
  Bytes unknown = file;
  SetSizeField(unknown, UINT64_MAX);
  ExpectRefused(unknown, "truncated stream");
}

TEST_F(LzmaFile, CorruptStreamsFail) {
  Bytes file = Compress(TextLikeBytes(200000, 6));
  file[13] = 0x80;  // the range coder's first byte is always zero
  ExpectRefused(file, "corrupt");
  Bytes garbage = Header(0x5D, 4u << 20, 1u << 20);
  const Bytes noise = RandomBytes(4096, 7);
  garbage.push_back(0);
  garbage.insert(garbage.end(), noise.begin(), noise.end());
  ExpectRefused(garbage, "LZMA file");
}

TEST_F(LzmaFile, BadHeadersAreRefusedBeforeDecoding) {
  const Bytes stream(5, 0);
  auto with_stream = [&](Bytes header) {
    header.insert(header.end(), stream.begin(), stream.end());
    return header;
  };
  ExpectRefused(with_stream(Header(225, 4u << 20, 0)), "invalid LZMA properties");
  ExpectRefused(with_stream(Header((0 * 5 + 1) * 9 + 4, 4u << 20, 0)), "lc + lp");
  ExpectRefused(with_stream(Header(0x5D, 0xFFFFFFFFu, 0)), "dictionary size");
  ExpectRefused(with_stream(Header(0x5D, 4u << 20, 0x8000000000000000ull)), "negative");
  // Five compressed bytes cannot hold a tebibyte.
  ExpectRefused(with_stream(Header(0x5D, 4u << 20, 1ull << 40)), "more than");
}

TEST_F(LzmaFile, LargeStatedDictionaryIsNotAllocatedForSmallOutput) {
#ifdef GH_UNDER_SANITIZER
  GTEST_SKIP() << "address-space limits do not work under sanitizers";
#else
  Bytes file = Compress(ToBytes("0123456789"));
  const uint32_t dict = LzmaFileCodec::kMaxDictionarySize;
  for (int i = 0; i < 4; ++i) file[1 + i] = static_cast<uint8_t>(dict >> (8 * i));
  WriteFile(dir / "big-dict.lzma", file);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DecodeUnderAddressSpaceLimit(dir / "big-dict.lzma", dir / "out"),
              ::testing::ExitedWithCode(0), "");
#endif
}

// A limit on the output: a stated length above it is refused before decoding, a stream of
// unknown length as soon as it passes it; exactly the limit decodes. A refusal leaves no output.
TEST_F(LzmaFile, AnOutputLimitRefusesWhatWouldDecodeToMore) {
  const Bytes data(3u << 20, '\n');
  const Bytes stated = Compress(data);
  Bytes unknown = stated;  // decodes until the bytes run out, past any limit below
  SetSizeField(unknown, UINT64_MAX);
  struct Case {
    const Bytes* file;
    uint64_t limit;
    const char* message;  // nullptr: decodes
  };
  const Case cases[] = {
      {&stated, data.size(), nullptr},
      {&stated, data.size() - 1, "the header states 3145728 bytes, more than the 3145727 bytes allowed"},
      {&unknown, 1u << 20, "it decodes to at least"},
      {&unknown, 0, "it decodes to at least"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    WriteFile(dir / "in.lzma", *c.file);
    std::filesystem::remove(dir / "out");
    if (!c.message) {
      LzmaFileCodec::DecompressFile(dir / "in.lzma", dir / "out", AppFramework::FileSync::None, c.limit);
      EXPECT_TRUE(ReadFile(dir / "out") == data);
      continue;
    }
    try {
      LzmaFileCodec::DecompressFile(dir / "in.lzma", dir / "out", AppFramework::FileSync::None, c.limit);
      ADD_FAILURE() << "no error";
    } catch (const AppFramework::LzmaSizeLimitError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_TRUE(NoTempFiles(dir));
  }
}

TEST_F(LzmaFile, SamePathInAndOutAndReadOnlyInput) {
  const Bytes data = TextLikeBytes(100000, 8);
  const std::string path = dir / "file";
  WriteFile(path, data);
  ::chmod(path.c_str(), 0444);
  Util::CompressFileLZMA(path, path);
  EXPECT_EQ(ReadFile(path).size() < data.size(), true);
  Util::DecompressFileLZMA(path, path);
  EXPECT_TRUE(ReadFile(path) == data);
  EXPECT_TRUE(NoTempFiles(dir));
}

TEST_F(LzmaFile, FailureKeepsThePreviousOutput) {
  const Bytes file = Compress(TextLikeBytes(100000, 9));
  WriteFile(dir / "cut.lzma", Bytes(file.begin(), file.begin() + file.size() / 2));
  WriteFile(dir / "out", "previous");
  EXPECT_THROW(Util::DecompressFileLZMA(dir / "cut.lzma", dir / "out"), std::runtime_error);
  EXPECT_TRUE(ReadFile(dir / "out") == ToBytes("previous"));
  EXPECT_TRUE(NoTempFiles(dir));

  // A missing input creates nothing.
  EXPECT_THROW(Util::CompressFileLZMA(dir / "missing", dir / "new"), std::runtime_error);
  EXPECT_THROW(Util::DecompressFileLZMA(dir / "missing", dir / "new"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

}  // namespace
