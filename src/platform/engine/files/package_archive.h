#pragma once
// Read-only access to the installed application package: a zip archive (on the simulated
// Android phone, Device::dataPath(), with the game's files under "assets/").
//
// Entry names are looked up exactly as they are stored (case-sensitive, "/" as separator, no
// leading "/"). Nothing here touches the file system beyond the archive itself, so a name
// such as "assets/../x" is just a name that is not in the archive.
//
// Folder entries (names ending in "/") are reported by Stat but never listed or read.
//
// A name given to more than one entry is ambiguous (zip writers refuse to write such an
// archive; libzip reads it and finds the first): RepeatedNames lists those names, and the
// reads refuse them.
//
// Opening: the central directory is read once (zip64 records too) and every record checked
// against the file's bounds; a damaged one refuses the package. The names are indexed once, so
// a lookup costs one hash of the name. (libzip's opening costs a time conversion per entry,
// 20 ms for 5,000 entries, where this costs one read of the directory.)
//
// Reads: an entry's data is read with positioned reads (pread) of the archive's descriptor,
// kept open, and inflated with zlib, in blocks of kBlockSize: an entry of any size costs the
// same memory, and reads from many threads at once share no lock. What is read is held to
// the entry's declared sizes (a stored entry's data is exactly its size, a deflated stream
// ends exactly with its compressed size and inflates to exactly its size) and to its
// checksum; a mismatch is an error naming the entry. Encrypted entries and compression
// methods other than stored and deflated are refused.
//
// Thread-safe: an opened archive is never changed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/files/file_util.h"

namespace engine {

struct PackageEntry {
  std::string name;
  uint64_t size = 0;             // uncompressed
  uint64_t compressed_size = 0;
  uint32_t crc = 0;
  bool is_folder = false;
};

class PackageArchive {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;

  // Opens the archive read-only. Throws std::runtime_error naming the file when it is
  // missing or is not a readable zip archive.
  explicit PackageArchive(const std::filesystem::path& path);
  // As the constructor, but returns null (and the reason in `error`, if given) instead.
  static std::unique_ptr<PackageArchive> TryOpen(const std::filesystem::path& path,
                                                 std::string* error = nullptr);
  // The installed package is read many times in a row (all of a game's files on its first
  // start, by web requests and by file operations), so each package file opened stays open
  // while it is unchanged: same file (device and inode), size and change times. A few files
  // are kept, the one used longest ago giving way. Null when the file is missing, not a
  // regular file or not a readable archive. Thread-safe.
  static std::shared_ptr<PackageArchive> OpenShared(const std::string& path);
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Names of the file entries whose name starts with `prefix`, in archive order.
  std::vector<std::string> List(std::string_view prefix = {}) const;
  // The entry of that exact name (file or folder), or nullopt.
  std::optional<PackageEntry> Stat(std::string_view name) const;
  // True when a file entry of that exact name exists.
  bool Contains(std::string_view name) const;
  // The names that more than one entry carries, in the order their second entry comes.
  const std::vector<std::string>& RepeatedNames() const { return repeated_; }
  // The content of a file entry, handed to `sink` block by block (see the header comment);
  // false when there is no such file entry. Throws std::runtime_error naming the entry when
  // it cannot be read completely and exactly (a damaged archive, data that does not match the
  // declared sizes or the checksum, an unsupported compression method, an encrypted entry)
  // or more than one entry has that name; what the sink received by then is not the content.
  bool ReadBlocks(std::string_view name, const BlockSink& sink) const;
  // The whole content of a file entry; nullopt when there is no such file entry. Throws as
  // ReadBlocks.
  std::optional<std::vector<uint8_t>> Read(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    uint64_t size = 0;
    uint64_t compressed_size = 0;
    uint64_t local_header = 0;  // offset of the entry's local header in the archive
    uint32_t crc = 0;
    uint16_t method = 0;
    bool encrypted = false;
    bool repeated = false;  // more than one entry has the name
    bool is_folder() const { return !name.empty() && name.back() == '/'; }
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  // An archive read and checked, before it becomes an object.
  struct Opened {
    int fd;
    uint64_t file_size;
    std::vector<Entry> entries;
  };
  static std::optional<Opened> Open(const std::filesystem::path& path, std::string* error);
  PackageArchive(std::filesystem::path path, Opened opened);
  void Adopt(Opened opened);
  // The entry of that exact name (file or folder), or null.
  const Entry* Find(std::string_view name) const;

  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t file_size_ = 0;
  std::vector<Entry> entries_;  // in archive order
  std::unordered_map<std::string_view, size_t, NameHash, std::equal_to<>> index_;  // first entry of each name
  std::vector<std::string> repeated_;
};

}  // namespace engine
