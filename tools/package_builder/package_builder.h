#pragma once
// The application package builder: turns a game folder into the installed application package
// that the host unpacks on its first start, an .apk zip archive with the game under "assets/".
//
// What the package holds (entry names below "assets/"):
//   config.json              {"main_version": N, optional "unzip_bg" and "OriginUnzip", and
//                            any other keys of the game folder's config.json}
//   <picture>                the unpacking screen's background, named by "unzip_bg"
//                            ("unzip_bg.jpg" when the key is absent)
//   files.txt.zip.bytes      the file list, LZMA-compressed (Util::CompressFileLZMA)
//   the listed files         each under its packaged path, e.g. "lua/Main.lua.bytes"
// With md5 names, the packed list and each listed file are stored under their stored name
// instead, md5(packaged path) as 32 lower-case hex digits, and the name map is added:
//   md5(PbxorKey).bytes      lines "stored name|packaged path": one per listed file, one for
//                            "files.txt.zip.bytes", and the masking switch "True|usexor" or
//                            "False|usexor"
// With masking (md5 names only: the host reads the switch from the name map), the packed
// list and each listed file are XOR-masked with their own stored name as the key, which is
// how the host unmasks them. config.json, the picture and the name map are never masked.
//
// Entries are deflated, except those that deflating would not make smaller (judged on their
// first 256 KiB: packed bundles, pictures, random bytes), which are stored as they are, as
// application packages store media that is compressed already; --store stores every entry.
//
// The file list ("files.txt" once unpacked) has one line per listed file, sorted by path:
// packaged path + "|" + the md5 (32 hex digits) or the size in bytes of the file's content
// as it lands in the data folder. The host keeps that second field without reading it.
//
// Game folder layout (LoadGameFolder):
//   config.json              optional; its keys are copied (the command line may override
//                            "main_version", "unzip_bg" and "OriginUnzip"); not listed
//   <picture>                optional, beside config.json, named by "unzip_bg"; when
//                            missing a plain picture is generated (PNG when the name ends
//                            in ".png", else JPEG); not listed
//   lua/.../name.lua         scripts, listed as "lua/.../name.lua.bytes" (content unchanged:
//                            that is the name under which the host's script loader finds them)
//   pb/.../Name.ext          protocol-buffer data, XOR-masked with PbxorKey and listed as
//                            "pb/.../name.bytes" (lower case, the last extension replaced);
//                            the host's data loader looks for exactly that and unmasks it
//   anything else            listed under its own path, content unchanged (resource bundles
//                            made by gh-bundle under "res/", the bundle manifest
//                            "StreamingAssets.bytes", ...)
// Hidden files and folders (names starting with ".") are skipped. Symbolic links, paths that
// IsSafeRelativePath refuses (a backslash in a file name, say), paths with "|", a line break
// or surrounding white space, two files that give the same packaged path, and files that
// would collide with the unpacker's own files in the data folder ("files.txt",
// "needunzipfile.txt", "files.txt.zip.bytes", the name map) are errors.
//
// Archive parts (archive_parts > 0): the listed files, the unmasked packed list and the name
// map are put into one zip archive, under the names they take in the data folder (stored
// names with md5 names unless "OriginUnzip" is false), which is cut into that many parts of
// nearly equal size, "game.zip.001", "game.zip.002", ...; the parts replace those entries and
// "unzips" in config.json lists them in order. Masking does not apply (the host extracts the
// archive as it is).
//
// Tests build broken and hostile packages with the same code: PackageInput can replace the
// file list or the name map by hand-made text (still compressed and masked like the real
// ones), skip the path checks, add raw entries of any name and drop entries.
//
// Errors throw std::runtime_error (std::invalid_argument for contradictory settings) with a
// message that names the file or the setting at fault. Nothing is written unless the whole
// package builds; the archive is written beside its final name and renamed into place.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/app_const.h"

namespace AppFramework::tools {

using Bytes = std::vector<uint8_t>;

inline constexpr const char* kConfigName = "config.json";
inline constexpr const char* kDefaultPictureName = "unzip_bg.jpg";
inline constexpr const char* kPackedListName = "files.txt.zip.bytes";
inline constexpr const char* kAssetsPrefix = "assets/";

// One game file: its packaged path and its content as it lands in the data folder (before
// the package's own mask).
struct GameFile {
  std::string path;
  Bytes bytes;
};

// One entry of the archive, named exactly as it is stored (".." and all, for hostile tests).
struct ArchiveEntry {
  std::string name;
  Bytes bytes;
  bool compress = true;  // deflate; false: stored as it is
};

// The second field of the file-list lines.
enum class ListValue { Md5, Size };

struct PackageInput {
  std::vector<GameFile> files;                     // the listed files, any order
  nlohmann::json config = nlohmann::json::object();  // needs "main_version"
  Bytes picture;                                   // empty: a generated picture
  bool md5_names = false;
  bool xor_mask = false;                           // needs md5_names
  std::string pbxor_key = AppConst::kDefaultPbxorKey;  // names the map (never logged)
  ListValue list_value = ListValue::Md5;
  bool compress = true;                            // false: every entry stored uncompressed (true:
                                                   // deflated where that makes it smaller)
  // > 0: the game files travel in one zip archive cut into this many parts instead of one
  // entry each (see "Archive parts" above).
  int archive_parts = 0;

  // ---- for tests that build broken or hostile packages
  std::optional<std::string> file_list_text;  // written as the file list instead of the
                                              // generated one (then compressed and masked)
  std::optional<std::string> name_map_text;   // written as the name map instead of the
                                              // generated one (md5_names only)
  bool check_paths = true;                    // false: listed paths are not checked
  std::vector<ArchiveEntry> raw_entries;      // added last; one of the same name replaces
  std::set<std::string> drop_entries;         // entry names left out of the archive
};

// The archive's entries, in order, and what went into them.
struct PackageContents {
  std::vector<ArchiveEntry> entries;
  std::string file_list;                         // the plain file-list text
  std::string name_map_file;                     // md5(PbxorKey) + ".bytes"; "" without map
  std::string name_map;                          // the name-map text; "" without map
  std::map<std::string, std::string> stored_names;  // packaged path -> stored name, for the
                                                    // listed files and the packed list
  std::vector<std::string> archive_parts;        // the parts' names, in order (archive parts)
};

// md5(PbxorKey) + ".bytes": the file name of the name map.
std::string NameMapFileName(const std::string& pbxor_key);

// The stored name of a packaged path: its md5 in lower-case hex.
std::string StoredName(const std::string& packaged_path);

// Where a game folder is and the config values that override its config.json.
struct GameFolderOptions {
  std::filesystem::path folder;
  std::string pbxor_key = AppConst::kDefaultPbxorKey;  // masks the protocol-buffer files
  std::optional<int64_t> main_version;
  std::optional<std::string> unzip_bg;  // also the picture's file name in the folder
  std::optional<bool> origin_unzip;
};

// Reads a game folder (layout above) into a PackageInput with its config, picture and files
// (and the key); the other settings keep their defaults and may be changed before building.
PackageInput LoadGameFolder(const GameFolderOptions& options);

// Checks the PackageInput and computes every entry. Writes nothing but temporary files.
PackageContents BuildPackageContents(const PackageInput& pkg);

// Writes the entries as a zip archive at `output` (parent folders created; an existing file
// is replaced only once the new archive is complete).
void WritePackage(const std::filesystem::path& output, const PackageContents& contents);

// Renames, in the bytes of a written zip archive, every entry named `from` to `to` (a name of
// the same length), in its local header and in the central directory: tests make archives
// that hold two entries of one name this way, which zip writers refuse to write. Throws
// std::invalid_argument when the lengths differ or no entry has that name.
void RenameEntry(Bytes& archive, const std::string& from, const std::string& to);

// BuildPackageContents, then WritePackage.
PackageContents BuildPackage(const PackageInput& pkg, const std::filesystem::path& output);

}  // namespace AppFramework::tools
