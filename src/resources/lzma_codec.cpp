#include "resources/lzma_codec.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/file_util.h"

namespace AppFramework {
namespace {

constexpr size_t kInBufferSize = 256 * 1024;
constexpr size_t kOutBufferSize = 1024 * 1024;
constexpr uint64_t kUnknownSize = UINT64_MAX;
// An LZMA stream cannot expand by more than about 7000 to 1 (a long repeated match costs at
// least a few tenths of a bit), so a stated length above this many bytes per compressed byte
// is a lie, whatever produced the file.
constexpr uint64_t kMaxExpansion = 1u << 16;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error("LZMA file '" + path + "': " + reason);
}

class InputFile {
 public:
  explicit InputFile(const std::string& path) : path_(path) {
    struct stat info {};
    fd_ = OpenRegularFile(path, &info);
    size_ = static_cast<uint64_t>(info.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  uint64_t size() const { return size_; }

  // Reads up to `size` bytes; 0 at the end of the file.
  size_t Read(uint8_t* data, size_t size) {
    for (;;) {
      const ssize_t got = ::read(fd_, data, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) Fail(path_, std::string("cannot read: ") + std::strerror(errno));
    }
  }

  // Reads exactly `size` bytes unless the file ends first; returns how many it read.
  size_t ReadFull(uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      const size_t got = Read(data + done, size - done);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

struct Stream {
  lzma_stream strm = LZMA_STREAM_INIT;
  ~Stream() { lzma_end(&strm); }
};

std::string CoderError(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_OPTIONS_ERROR: return "unsupported coder settings";
    case LZMA_DATA_ERROR: return "corrupt data";
    case LZMA_BUF_ERROR: return "truncated stream";
    default: return "coder error " + std::to_string(static_cast<int>(ret));
  }
}

void PutLE(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

}  // namespace

LzmaFileCodec::Header LzmaFileCodec::ParseHeader(std::span<const uint8_t, kHeaderSize> bytes) {
  Header header;
  unsigned props = bytes[0];
  if (props >= 9 * 5 * 5) {
    throw std::runtime_error("invalid LZMA properties byte " + std::to_string(props));
  }
  header.lc = static_cast<uint8_t>(props % 9);
  props /= 9;
  header.lp = static_cast<uint8_t>(props % 5);
  header.pb = static_cast<uint8_t>(props / 5);
  if (header.lc + header.lp > LZMA_LCLP_MAX) {
    throw std::runtime_error("unsupported LZMA properties: lc + lp = " +
                             std::to_string(header.lc + header.lp) + " (at most 4 supported)");
  }
  header.dictionary_size = static_cast<uint32_t>(GetLE(&bytes[1], 4));
  if (header.dictionary_size > kMaxDictionarySize) {
    throw std::runtime_error("LZMA dictionary size " + std::to_string(header.dictionary_size) +
                             " is larger than the format allows");
  }
  const uint64_t size = GetLE(&bytes[5], 8);
  if (size != kUnknownSize) {
    if (size > static_cast<uint64_t>(INT64_MAX)) {
      throw std::runtime_error("LZMA header states a negative length");
    }
    header.size = size;
  }
  return header;
}

void LzmaFileCodec::CompressFile(const std::string& in_path, const std::string& out_path) {
  InputFile in(in_path);
  const uint64_t size = in.size();

  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) Fail(in_path, "no LZMA preset");
  options.dict_size = kDictionarySize;
  options.lc = kLc;
  options.lp = kLp;
  options.pb = kPb;
  options.mode = LZMA_MODE_NORMAL;
  options.nice_len = kNiceLength;
  options.mf = LZMA_MF_BT4;
  options.depth = 0;      // liblzma's default for BT4: 16 + nice_len / 2
  options.ext_flags = 0;  // no end marker: the header states the length
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                 {LZMA_VLI_UNKNOWN, nullptr}};
  Stream stream;
  lzma_ret ret = lzma_raw_encoder(&stream.strm, filters);
  if (ret != LZMA_OK) Fail(in_path, "cannot start the encoder: " + CoderError(ret));

  AtomicFile out(out_path);
  Header header;
  header.size = size;
  uint8_t head[kHeaderSize];
  head[0] = header.PropertiesByte();
  PutLE(head + 1, header.dictionary_size, 4);
  PutLE(head + 5, size, 8);
  out.Write(head, sizeof head);

  std::vector<uint8_t> in_buffer(kInBufferSize);
  std::vector<uint8_t> out_buffer(kOutBufferSize);
  lzma_stream& strm = stream.strm;
  uint64_t remaining = size;  // stops at the length the header states
  lzma_action action = size == 0 ? LZMA_FINISH : LZMA_RUN;
  for (;;) {
    if (strm.avail_in == 0 && action == LZMA_RUN) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(in_buffer.size(), remaining));
      const size_t got = in.Read(in_buffer.data(), want);
      if (got == 0) Fail(in_path, "the file shrank while it was being compressed");
      remaining -= got;
      strm.next_in = in_buffer.data();
      strm.avail_in = got;
      if (remaining == 0) action = LZMA_FINISH;
    }
    strm.next_out = out_buffer.data();
    strm.avail_out = out_buffer.size();
    ret = lzma_code(&strm, action);
    out.Write(out_buffer.data(), out_buffer.size() - strm.avail_out);
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) Fail(in_path, "compression failed: " + CoderError(ret));
  }
  out.Commit();
}

void LzmaFileCodec::DecompressFile(const std::string& in_path, const std::string& out_path, FileSync sync,
                                   std::optional<uint64_t> max_size) {
  AtomicFile out(out_path, sync);
  DecompressBlocks(in_path, [&](std::span<uint8_t> block) { out.Write(block); }, max_size);
  out.Commit();
}

void LzmaFileCodec::DecompressBlocks(const std::string& in_path, const BlockSink& sink,
                                     std::optional<uint64_t> max_size) {
  InputFile in(in_path);
  uint8_t head[kHeaderSize];
  if (in.ReadFull(head, sizeof head) != sizeof head) Fail(in_path, "truncated header");
  Header header;
  try {
    header = ParseHeader(std::span<const uint8_t, kHeaderSize>(head, kHeaderSize));
  } catch (const std::runtime_error& e) {
    Fail(in_path, e.what());
  }
  const uint64_t stream_bytes = in.size() > kHeaderSize ? in.size() - kHeaderSize : 0;
  if (header.size && *header.size > (stream_bytes + 16) * kMaxExpansion) {
    Fail(in_path, "the header states " + std::to_string(*header.size) + " bytes, more than " +
                      std::to_string(stream_bytes) + " compressed bytes can hold");
  }
  const auto over_limit = [&](const std::string& what) {
    throw LzmaSizeLimitError("LZMA file '" + in_path + "': " + what + ", more than the " +
                             std::to_string(*max_size) + " bytes allowed");
  };
  if (max_size && header.size && *header.size > *max_size) {
    over_limit("the header states " + std::to_string(*header.size) + " bytes");
  }

  lzma_options_lzma options{};
  options.lc = header.lc;
  options.lp = header.lp;
  options.pb = header.pb;
  // Matches never reach back past the start of the output, so a dictionary larger than the
  // output is never needed.
  options.dict_size = header.dictionary_size;
  if (header.size) {
    options.dict_size = static_cast<uint32_t>(
        std::max<uint64_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(options.dict_size, *header.size)));
  }
  // Nor one larger than the output may grow.
  if (max_size) options.dict_size = static_cast<uint32_t>(std::min<uint64_t>(options.dict_size, *max_size));
  options.dict_size = std::max<uint32_t>(options.dict_size, LZMA_DICT_SIZE_MIN);
  // Plain LZMA1 decodes up to an end marker wherever it comes; the loop below stops at the
  // stated length, so a stream with or without a final end marker both decode.
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Stream stream;
  lzma_ret ret = lzma_raw_decoder(&stream.strm, filters);
  if (ret != LZMA_OK) Fail(in_path, "cannot start the decoder: " + CoderError(ret));

  std::vector<uint8_t> in_buffer(kInBufferSize);
  std::vector<uint8_t> out_buffer(kOutBufferSize);
  lzma_stream& strm = stream.strm;
  uint64_t produced = 0;
  bool at_end = false;
  for (;;) {
    size_t want = out_buffer.size();
    if (header.size) {
      if (produced == *header.size) break;
      want = static_cast<size_t>(std::min<uint64_t>(want, *header.size - produced));
    }
    if (strm.avail_in == 0 && !at_end) {
      const size_t got = in.Read(in_buffer.data(), in_buffer.size());
      at_end = got == 0;
      strm.next_in = in_buffer.data();
      strm.avail_in = got;
    }
    const size_t in_before = strm.avail_in;
    strm.next_out = out_buffer.data();
    strm.avail_out = want;
    ret = lzma_code(&strm, at_end ? LZMA_FINISH : LZMA_RUN);
    const size_t got = want - strm.avail_out;
    if (max_size && got > *max_size - produced) {
      over_limit("it decodes to at least " + std::to_string(produced + got) + " bytes");
    }
    if (got > 0) sink(std::span<uint8_t>(out_buffer.data(), got));
    produced += got;
    if (ret == LZMA_STREAM_END) break;  // end marker: the output ends here
    const bool stuck = at_end && got == 0 && strm.avail_in == in_before;
    if (ret == LZMA_BUF_ERROR || (ret == LZMA_OK && stuck)) {
      Fail(in_path, "truncated stream: it ends after " + std::to_string(produced) +
                        (header.size ? " of " + std::to_string(*header.size) : std::string()) +
                        " bytes");
    }
    if (ret != LZMA_OK) Fail(in_path, CoderError(ret));
  }
}

}  // namespace AppFramework
