#pragma once
// The central directory of a zip archive, read by the engine's own scan (the installed
// package, resource bundles): the end record (zip64 records too), then every directory
// record, each checked against the archive's bounds. No time field is converted (libzip's
// opening converts each entry's time with mktime, which looks at the time-zone file).
//
//   std::vector<ZipDirectoryEntry> entries = ScanZipDirectory(size, [&](uint64_t offset, uint64_t n, const char* what) {
//     return ...;  // the n bytes at offset (throw naming `what` when they are not there)
//   });
//
// Local headers: ZipLocalHeader reads the header that an entry's local_header points at, so
// that a reader can find the entry's data and hold the header to the directory's record.
//
// InMemoryZip: a whole archive held in memory (a resource bundle read with one system call),
// opened with the checks of a strict reader: every entry's local header agrees with its
// directory record (name, method, flags, and checksum and sizes unless a data descriptor
// carries them), the entries' data lie inside the file, before the directory and apart from
// each other, and no name is given twice. An entry is read whole, inflated by zlib straight
// into its buffer, and held to its declared sizes and checksum.
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace zip_format {
inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr uint16_t kEncryptedFlag = 0x0001;
inline constexpr uint16_t kDataDescriptorFlag = 0x0008;  // crc and sizes follow the data
inline constexpr uint16_t kStored = 0;
inline constexpr uint16_t kDeflated = 8;

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }
}  // namespace zip_format

// One record of the central directory (sizes and offset with their zip64 values applied).
struct ZipDirectoryEntry {
  std::string raw_name;
  uint64_t size = 0, compressed_size = 0, local_header = 0;
  uint32_t crc = 0;
  uint16_t method = 0, flags = 0;
};

// The bytes [offset, offset + size) of the archive; the span may change at the next call.
// Throws std::runtime_error (naming `what`) when they lie past the end of the file.
using ZipReadFn = std::function<std::span<const uint8_t>(uint64_t offset, uint64_t size, const char* what)>;

// The central directory of an archive of `file_size` bytes, in directory order; `directory_offset`
// (when given) receives where the directory starts. Throws std::runtime_error saying what is
// wrong.
std::vector<ZipDirectoryEntry> ScanZipDirectory(uint64_t file_size, const ZipReadFn& read,
                                                uint64_t* directory_offset = nullptr);

// A local header as stored: `bytes` starts at the header. Nothing when it is shorter than a
// header or lacks the signature.
struct ZipLocalHeader {
  uint16_t flags = 0, method = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0, size = 0;  // 32-bit fields; all ones when zip64 holds them
  uint16_t name_size = 0, extra_size = 0;
  static std::optional<ZipLocalHeader> Read(std::span<const uint8_t> bytes);
  // Bytes from the header's start to the entry's data.
  uint64_t data_offset() const { return zip_format::kLocalHeaderSize + name_size + extra_size; }
};

// A raw-deflate inflater (the method of zip entries) kept from one entry to the next: setting
// a stream up allocates its state, and a reader inflates many entries. Start() readies it for
// a new stream; null when zlib cannot.
class RawInflater {
 public:
  RawInflater() = default;
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  ~RawInflater() {
    if (ready_) inflateEnd(&zs_);
  }
  z_stream* Start() {
    if (!ready_) {
      if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK) return nullptr;
      ready_ = true;
    } else if (inflateReset(&zs_) != Z_OK) {
      return nullptr;
    }
    return &zs_;
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

class InMemoryZip {
 public:
  InMemoryZip() = default;
  // The name index points into the object's own entries: a copy would point into another's.
  InMemoryZip(const InMemoryZip&) = delete;
  InMemoryZip& operator=(const InMemoryZip&) = delete;
  // Opens the archive in `bytes` (not copied: they must outlive the object); false with the
  // reason in `error` when it is not a readable, consistent archive.
  bool Open(std::span<const uint8_t> bytes, std::string* error);
  size_t size() const { return entries_.size(); }
  const std::string& name(size_t index) const { return entries_[index].dir.raw_name; }
  // The entry of that exact name, or nothing.
  std::optional<size_t> Locate(std::string_view name) const;
  // The whole content of an entry into `out`. `budget` is what may still be read and shrinks
  // by the entry's size; an entry larger than it is refused. False with the reason in `error`
  // (naming the entry) when it cannot be read completely and exactly.
  bool Read(size_t index, uint64_t* budget, std::string* out, std::string* error) const;

 private:
  struct Entry {
    ZipDirectoryEntry dir;
    uint64_t data_start = 0;
  };
  std::span<const uint8_t> bytes_;
  std::vector<Entry> entries_;                           // in directory order
  std::vector<std::pair<std::string_view, size_t>> by_name_;  // sorted by name
};

}  // namespace engine
