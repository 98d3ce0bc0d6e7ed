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
// archive; libzip reads it and finds the first): RepeatedNames lists those names, and Read
// refuses them.
//
// The names are indexed once when the archive is opened, so a lookup costs one hash of the
// name, not a search of the archive.
//
// Thread-safe: one lock guards the underlying libzip handle, which is not safe for concurrent
// use on its own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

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
  // The whole content of a file entry; nullopt when there is no such file entry. Throws
  // std::runtime_error naming the entry when it cannot be read completely (a damaged archive,
  // a checksum mismatch, an unsupported compression method) or more than one entry has that
  // name.
  std::optional<std::vector<uint8_t>> Read(std::string_view name) const;

 private:
  struct OpenTag {};
  PackageArchive(OpenTag, std::filesystem::path path, zip* archive);

  struct Indexed {
    uint64_t index;
    uint64_t size;
    bool repeated = false;  // more than one entry has the name
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  void BuildIndex();
  // The entry of that exact name (file or folder), or null.
  const Indexed* Find(std::string_view name) const;

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  zip* archive_ = nullptr;
  std::unordered_map<std::string, Indexed, NameHash, std::equal_to<>> index_;  // every entry, by name
  std::vector<std::string> repeated_;
};

}  // namespace engine
