#pragma once
// The LZMA file codec: the classic ".lzma" layout, driven through liblzma's raw LZMA1 coder.
//
// File layout (numbers little-endian):
//   offset 0   1 byte   properties byte (pb * 5 + lp) * 9 + lc
//   offset 1   4 bytes  dictionary size
//   offset 5   8 bytes  uncompressed length (all ones: unknown, the stream then ends with an
//                       end marker; files made by `xz --format=lzma` look like that)
//   offset 13  ...      LZMA stream
//
// CompressFile writes lc 3, lp 0, pb 2, a 4 MiB dictionary, 32 fast bytes, the BT4 match
// finder and the normal (optimal parsing) mode; the header states the real length and the
// stream has no end marker (liblzma's LZMA1EXT filter, which can leave it out).
//
// DecompressFile reads any header within the LZMA format's ranges that liblzma can decode
// (lc + lp <= 4, dictionary up to 1.5 GiB) and writes exactly the stated length; a stream
// whose end marker comes earlier ends the output there, an end marker at the very end is
// accepted, and an unknown length decodes up to the end marker. The dictionary is never
// made larger than the stated length, and a length that the compressed bytes cannot
// possibly hold is refused before anything is decoded, so a lying header allocates nothing.
//
// A limit on the output (`max_size`) refuses a file that would decode to more: a stated
// length above it before anything is decoded, else the decode stops as soon as the output
// passes it, and the dictionary is never made larger than it. Either way it throws
// LzmaSizeLimitError, and DecompressFile leaves no output.
//
// Both stream through fixed buffers. The input is opened read-only; the output is written
// beside the target and renamed into place at the end (core/file_util.h), so the input and
// output may be the same path and a failure leaves the previous output file as it was.
// Failures throw std::runtime_error naming the file and the reason ("truncated", "corrupt").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "base/file_util.h"

namespace AppFramework {

// The decoded output would be larger than the limit the caller gave.
class LzmaSizeLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LzmaFileCodec {
 public:
  static constexpr size_t kHeaderSize = 13;
  static constexpr uint8_t kLc = 3;
  static constexpr uint8_t kLp = 0;
  static constexpr uint8_t kPb = 2;
  static constexpr uint32_t kDictionarySize = 4u << 20;
  static constexpr uint32_t kNiceLength = 32;
  // Largest dictionary a header may state (the format's own limit, as in the LZMA tools).
  static constexpr uint32_t kMaxDictionarySize = 1536u << 20;

  struct Header {
    uint8_t lc = kLc;
    uint8_t lp = kLp;
    uint8_t pb = kPb;
    uint32_t dictionary_size = kDictionarySize;
    std::optional<uint64_t> size;  // none: unknown, the stream ends with an end marker

    uint8_t PropertiesByte() const { return static_cast<uint8_t>((pb * 5 + lp) * 9 + lc); }
  };

  static void CompressFile(const std::string& in_path, const std::string& out_path);
  // `sync`: how far the output is made durable (base/file_util.h); `max_size`: the most
  // bytes the output may have (none: no limit beyond the format's).
  static void DecompressFile(const std::string& in_path, const std::string& out_path, FileSync sync = FileSync::Full,
                             std::optional<uint64_t> max_size = std::nullopt);
  // Decodes as DecompressFile does, handing the output to `sink` block by block; the sink
  // receives at most `max_size` bytes.
  static void DecompressBlocks(const std::string& in_path, const BlockSink& sink,
                               std::optional<uint64_t> max_size = std::nullopt);

  // Parses and checks the 13 header bytes; throws std::runtime_error on a bad header.
  static Header ParseHeader(std::span<const uint8_t, kHeaderSize> bytes);
};

}  // namespace AppFramework
