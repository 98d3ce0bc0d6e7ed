#include "package_builder/package_builder.h"

#include <stdlib.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/file_util.h"
#include "base/safe_path.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/image_codec.h"
#include "resources/util.h"

namespace AppFramework::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Entries carry a fixed time so that the same game folder gives the same archive.
constexpr time_t kEntryTime = 946684800;  // 2000-01-01

// Files the unpacker itself keeps in the data folder: a listed file of that name would be
// overwritten by them, or overwrite them.
constexpr const char* kUnpackerFiles[] = {"files.txt", "needunzipfile.txt", kPackedListName};

// The generated background: a vertical gradient in portrait format.
constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 640;

// A scratch folder for the LZMA coder, which works on files; removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "gh-package-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot create a scratch folder in " + fs::temp_directory_path().string() +
                               ": " + std::generic_category().message(errno));
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

using engine::AsText;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}


bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The packaged path of a game-folder file, and whether its content is masked with PbxorKey.
struct Mapping {
  std::string path;
  bool pb_mask = false;
};

Mapping MapFolderPath(const std::string& relative) {
  if (relative.rfind("lua/", 0) == 0 && EndsWith(relative, ".lua")) return {relative + ".bytes", false};
  if (relative.rfind("pb/", 0) == 0) {
    std::string rest = relative.substr(3);
    const size_t slash = rest.rfind('/');
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) rest.resize(dot);
    return {"pb/" + engine::AsciiLower(rest) + ".bytes", true};
  }
  return {relative, false};
}

// Why a listed path cannot go into the package, or "" when it can.
std::string ListedPathProblem(const std::string& path, const std::string& name_map_file) {
  std::string reason;
  if (!IsSafeRelativePath(path, &reason)) return reason;
  if (path.find('|') != std::string::npos) return "it holds \"|\", the file list's field separator";
  if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos) {
    return "it holds a line break";
  }
  if (IsSpace(path.front()) || IsSpace(path.back())) {
    return "it starts or ends with white space, which the unpacker trims away";
  }
  for (const char* name : kUnpackerFiles) {
    if (path == name) return "the unpacker keeps a file of that name in the data folder";
  }
  if (path == name_map_file) return "it is the name of the name-map file";
  return {};
}

// Validates the config values that the host reads; returns the picture's name.
std::string CheckConfig(const json& config) {
  if (!config.is_object()) throw std::runtime_error(std::string(kConfigName) + ": the configuration must be a JSON object");
  const auto version = config.find("main_version");
  if (version == config.end()) throw std::runtime_error(std::string(kConfigName) + ": \"main_version\" is missing");
  // Negative versions are refused too: the host compares with -1 when it has stored none,
  // so a package of version -1 would never be unpacked on a fresh install.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const bool in_range = (version->is_number_unsigned() && version->get<uint64_t>() <= uint64_t(kMax)) ||
                        (version->is_number_integer() && !version->is_number_unsigned() &&
                         version->get<int64_t>() >= 0 && version->get<int64_t>() <= kMax);
  if (!in_range) {
    throw std::runtime_error(std::string(kConfigName) + ": \"main_version\" must be a whole number from 0 to " +
                             std::to_string(kMax) + ", not " + version->dump());
  }
  std::string picture = kDefaultPictureName;
  if (const auto bg = config.find("unzip_bg"); bg != config.end()) {
    if (!bg->is_string()) throw std::runtime_error(std::string(kConfigName) + ": \"unzip_bg\" must be a string");
    picture = bg->get<std::string>();
    std::string reason;
    if (!IsSafeRelativePath(picture, &reason)) {
      throw std::runtime_error(std::string(kConfigName) + ": \"unzip_bg\" " + bg->dump() + " is not usable: " + reason);
    }
  }
  if (const auto origin = config.find("OriginUnzip"); origin != config.end() && !origin->is_boolean()) {
    throw std::runtime_error(std::string(kConfigName) + ": \"OriginUnzip\" must be true or false");
  }
  return picture;
}

Bytes GeneratePicture(const std::string& name) {
  engine::Image image = engine::Image::Blank(kPictureWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    const auto t = static_cast<uint8_t>(y * 255 / (kPictureHeight - 1));
    for (int x = 0; x < kPictureWidth; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * kPictureWidth + size_t(x)) * 4];
      p[0] = static_cast<uint8_t>(20 + t / 4);
      p[1] = static_cast<uint8_t>(60 + t / 3);
      p[2] = static_cast<uint8_t>(120 + t / 2);
      p[3] = 255;
    }
  }
  return EndsWith(engine::AsciiLower(name), ".png") ? engine::EncodePng(image) : engine::EncodeJpeg(image, 85);
}

// Whether deflating the bytes makes them smaller by at least a twentieth, judged on their first
// 256 KiB with zlib's fastest level.
bool DeflateShrinks(const Bytes& bytes) {
  const uLong sample = static_cast<uLong>(std::min<size_t>(bytes.size(), 256u << 10));
  if (sample == 0) return false;
  Bytes out(compressBound(sample));
  uLongf out_size = static_cast<uLongf>(out.size());
  if (compress2(out.data(), &out_size, bytes.data(), sample, 1) != Z_OK) return true;
  return out_size < sample - sample / 20;
}

// The file list compressed the way the host decompresses it.
Bytes PackList(const std::string& text) {
  ScratchFolder scratch;
  const std::string plain = scratch / "files.txt";
  const std::string packed = scratch / kPackedListName;
  WriteFileAtomic(plain, ToBytes(text));
  Util::CompressFileLZMA(plain, packed);
  return ReadFileBytes(packed);
}

Bytes ReadGameFile(const fs::path& path) {
  try {
    return ReadFileBytes(path.string());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot read a game file: ") + e.what());
  }
}

// Writes `entries` as one zip archive and cuts it into `count` parts of nearly equal size,
// which replace `parts_out`; returns the parts' names in order.
std::vector<std::string> CutIntoParts(const std::vector<ArchiveEntry>& entries, int count,
                                      std::vector<ArchiveEntry>& parts_out);

}  // namespace

std::string NameMapFileName(const std::string& pbxor_key) { return Util::md5(pbxor_key) + ".bytes"; }

std::string StoredName(const std::string& packaged_path) { return Util::md5(packaged_path); }

PackageInput LoadGameFolder(const GameFolderOptions& options) {
  const fs::path& folder = options.folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw std::runtime_error("the game folder " + folder.string() + " is not a folder");
  if (options.pbxor_key.empty()) throw std::invalid_argument("the XOR key is empty");

  PackageInput pkg;
  pkg.pbxor_key = options.pbxor_key;
  const fs::path config_path = folder / kConfigName;
  const auto config_status = fs::symlink_status(config_path, ec);
  if (fs::exists(config_status)) {
    if (!fs::is_regular_file(config_status)) {
      throw std::runtime_error(config_path.string() + ": not a regular file");
    }
    const Bytes text = ReadGameFile(config_path);
    pkg.config = json::parse(text.begin(), text.end(), nullptr, false);
    if (pkg.config.is_discarded()) throw std::runtime_error(config_path.string() + ": not valid JSON");
    if (!pkg.config.is_object()) throw std::runtime_error(config_path.string() + ": not a JSON object");
  }
  if (options.main_version) pkg.config["main_version"] = *options.main_version;
  if (options.unzip_bg) pkg.config["unzip_bg"] = *options.unzip_bg;
  if (options.origin_unzip) pkg.config["OriginUnzip"] = *options.origin_unzip;

  std::string picture_name = kDefaultPictureName;
  if (const auto bg = pkg.config.find("unzip_bg"); bg != pkg.config.end()) {
    if (!bg->is_string()) throw std::runtime_error(config_path.string() + ": \"unzip_bg\" must be a string");
    picture_name = bg->get<std::string>();
  }
  bool picture_found = false;
  if (IsSafeRelativePath(picture_name)) {
    const auto status = fs::symlink_status(folder / picture_name, ec);
    if (fs::is_regular_file(status)) {
      pkg.picture = ReadGameFile(folder / picture_name);
      picture_found = true;
    }
  }

  std::map<std::string, std::string> source_of;  // packaged path -> folder path, for errors
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (!name.empty() && name.front() == '.') {
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status();
    if (fs::is_symlink(status)) throw std::runtime_error(path.string() + ": symbolic links are not packaged");
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) throw std::runtime_error(path.string() + ": not a regular file");

    const std::string relative = path.lexically_relative(folder).generic_string();
    if (relative == kConfigName || (picture_found && relative == picture_name)) continue;
    const Mapping mapping = MapFolderPath(relative);
    const std::string problem = ListedPathProblem(mapping.path, NameMapFileName(options.pbxor_key));
    if (!problem.empty()) throw std::runtime_error(path.string() + ": cannot be packaged as \"" + mapping.path + "\": " + problem);
    if (const auto [other, inserted] = source_of.emplace(mapping.path, path.string()); !inserted) {
      throw std::runtime_error(path.string() + " and " + other->second + " would both be packaged as \"" +
                               mapping.path + "\"");
    }
    Bytes bytes = ReadGameFile(path);
    if (mapping.pb_mask) bytes = Util::xor_(bytes, options.pbxor_key);
    pkg.files.push_back({mapping.path, std::move(bytes)});
  }
  return pkg;
}

PackageContents BuildPackageContents(const PackageInput& pkg) {
  if (pkg.pbxor_key.empty()) throw std::invalid_argument("the XOR key is empty");
  if (pkg.xor_mask && !pkg.md5_names) {
    throw std::invalid_argument("masking (--xor) needs md5 names (--md5-names): the host reads the masking switch from the name map");
  }
  if (pkg.archive_parts < 0) throw std::invalid_argument("the number of archive parts is negative");
  if (pkg.archive_parts > 0 && pkg.xor_mask) {
    throw std::invalid_argument("masking (--xor) does not apply to archive parts: the host extracts the archive as it is");
  }
  if (pkg.name_map_text && !pkg.md5_names) {
    throw std::invalid_argument("a hand-made name map needs md5 names: without them the package has no name map");
  }
  const std::string picture_name = CheckConfig(pkg.config);

  PackageContents out;
  if (pkg.md5_names) out.name_map_file = NameMapFileName(pkg.pbxor_key);

  std::vector<const GameFile*> files;
  files.reserve(pkg.files.size());
  for (const auto& file : pkg.files) files.push_back(&file);
  std::sort(files.begin(), files.end(), [](const GameFile* a, const GameFile* b) { return a->path < b->path; });
  FolderNames data_folder_names;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0 && files[i]->path == files[i - 1]->path) {
      throw std::runtime_error("the file \"" + files[i]->path + "\" is listed twice");
    }
    if (pkg.check_paths) {
      const std::string problem = ListedPathProblem(files[i]->path, NameMapFileName(pkg.pbxor_key));
      if (!problem.empty()) throw std::runtime_error("the file \"" + files[i]->path + "\" cannot be packaged: " + problem);
      // The host refuses a package whose files collide in the data folder.
      try {
        data_folder_names.AddFile(files[i]->path);
      } catch (const NameCollisionError& e) {
        throw std::runtime_error(std::string("the files cannot be packaged together: ") + e.what());
      }
    }
  }

  auto stored_name = [&](const std::string& path) { return pkg.md5_names ? StoredName(path) : path; };
  auto mask = [&](Bytes bytes, const std::string& key) {
    return pkg.xor_mask ? Util::xor_(bytes, key) : bytes;
  };

  // The file list.
  for (const GameFile* file : files) {
    out.file_list += file->path;
    out.file_list += '|';
    out.file_list += pkg.list_value == ListValue::Md5 ? Util::md5(AsText(file->bytes)) : std::to_string(file->bytes.size());
    out.file_list += '\n';
  }
  if (pkg.file_list_text) out.file_list = *pkg.file_list_text;
  const std::string list_stored = stored_name(kPackedListName);
  out.stored_names[kPackedListName] = list_stored;

  // The name map: the masking switch, the packed list, then the files in list order.
  if (pkg.md5_names) {
    out.name_map = std::string(pkg.xor_mask ? "True" : "False") + "|usexor\n";
    out.name_map += list_stored + "|" + kPackedListName + "\n";
    for (const GameFile* file : files) out.name_map += StoredName(file->path) + "|" + file->path + "\n";
    if (pkg.name_map_text) out.name_map = *pkg.name_map_text;
  }

  const std::string assets = kAssetsPrefix;
  // Deflated unless that does not make it smaller (packed bundles, pictures, random bytes).
  auto deflate = [&](const Bytes& bytes) { return pkg.compress && DeflateShrinks(bytes); };
  // The game's entries: the name map, the packed list and the listed files.
  std::vector<ArchiveEntry> game;
  if (pkg.md5_names) {
    Bytes map = ToBytes(out.name_map);
    const bool compress = deflate(map);
    game.push_back({out.name_map_file, std::move(map), compress});
  }
  // Pictures and the LZMA list are compressed already.
  game.push_back({list_stored, mask(PackList(out.file_list), list_stored), false});
  for (const GameFile* file : files) {
    const std::string stored = stored_name(file->path);
    out.stored_names[file->path] = stored;
    Bytes bytes = mask(file->bytes, stored);
    const bool compress = deflate(bytes);
    game.push_back({stored, std::move(bytes), compress});
  }
  json config = pkg.config;
  if (pkg.archive_parts > 0) {
    // In the data folder the list has its plain name, and files keep their packaged paths
    // when "OriginUnzip" is false.
    const bool origin_unzip = !config.contains("OriginUnzip") || config["OriginUnzip"] != false;
    game[pkg.md5_names ? 1 : 0].name = kPackedListName;
    if (!origin_unzip) {
      for (size_t i = 0; i < files.size(); ++i) game[game.size() - files.size() + i].name = files[i]->path;
    }
    out.archive_parts = CutIntoParts(game, pkg.archive_parts, game);
    config["unzips"] = out.archive_parts;
  }
  std::string config_text = config.dump(2);
  config_text += '\n';
  Bytes config_bytes = ToBytes(config_text);
  const bool compress_config = deflate(config_bytes);
  out.entries.push_back({assets + kConfigName, std::move(config_bytes), compress_config});
  out.entries.push_back({assets + picture_name, pkg.picture.empty() ? GeneratePicture(picture_name) : pkg.picture, false});
  for (auto& entry : game) out.entries.push_back({assets + entry.name, std::move(entry.bytes), entry.compress});

  // Entry names must be unique (a listed "config.json" without md5 names would clash, say).
  std::set<std::string> names;
  for (const auto& entry : out.entries) {
    if (!names.insert(entry.name).second) {
      throw std::runtime_error("two entries of the package would be named \"" + entry.name + "\"");
    }
  }
  for (const auto& raw : pkg.raw_entries) {
    const auto same = std::find_if(out.entries.begin(), out.entries.end(),
                                   [&](const ArchiveEntry& e) { return e.name == raw.name; });
    if (same != out.entries.end()) *same = raw;
    else out.entries.push_back(raw);
  }
  std::erase_if(out.entries, [&](const ArchiveEntry& e) { return pkg.drop_entries.count(e.name) > 0; });
  return out;
}

void WritePackage(const fs::path& output, const PackageContents& contents) {
  if (contents.entries.empty()) throw std::invalid_argument("a package needs at least one entry");
  if (output.has_parent_path()) fs::create_directories(output.parent_path());

  // libzip writes the archive to a temporary file beside `output` and renames it on close.
  int error_code = 0;
  zip_t* za = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
  if (!za) {
    zip_error_t error;
    zip_error_init_with_code(&error, error_code);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error("cannot create the package " + output.string() + ": " + text);
  }
  auto fail = [&](const std::string& what) {
    const std::string text = what + ": " + zip_strerror(za);
    zip_discard(za);
    throw std::runtime_error(text);
  };
  for (const auto& entry : contents.entries) {
    // The buffers stay alive until zip_close: `contents` outlives this call's archive.
    zip_source_t* source = zip_source_buffer(za, entry.bytes.data(), entry.bytes.size(), 0);
    if (!source) fail("cannot add \"" + entry.name + "\" to " + output.string());
    const zip_int64_t index = zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail("cannot add \"" + entry.name + "\" to " + output.string());
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_mtime(za, zip_uint64_t(index), kEntryTime, 0) != 0) {
      fail("cannot set up \"" + entry.name + "\" in " + output.string());
    }
  }
  if (zip_close(za) != 0) fail("cannot write the package " + output.string());
}

void RenameEntry(Bytes& archive, const std::string& from, const std::string& to) {
  if (from.size() != to.size()) throw std::invalid_argument("RenameEntry: \"" + to + "\" is not as long as \"" + from + "\"");
  auto u16 = [&](size_t at) { return size_t(archive[at]) | size_t(archive[at + 1]) << 8; };
  auto signature = [&](size_t at, uint8_t third) {
    return archive[at] == 'P' && archive[at + 1] == 'K' && archive[at + 2] == third && archive[at + 3] == third + 1;
  };
  size_t renamed = 0;
  // A name follows its local header (30 bytes, name length at 26) and its central directory
  // record (46 bytes, name length at 28).
  for (size_t at = 0; at + from.size() <= archive.size(); ++at) {
    if (!std::equal(from.begin(), from.end(), archive.begin() + long(at))) continue;
    const bool local = at >= 30 && signature(at - 30, 3) && u16(at - 30 + 26) == from.size();
    const bool central = at >= 46 && signature(at - 46, 1) && u16(at - 46 + 28) == from.size();
    if (!local && !central) continue;
    std::copy(to.begin(), to.end(), archive.begin() + long(at));
    ++renamed;
  }
  if (renamed == 0) throw std::invalid_argument("RenameEntry: the archive has no entry \"" + from + "\"");
}

namespace {

std::vector<std::string> CutIntoParts(const std::vector<ArchiveEntry>& entries, int count,
                                      std::vector<ArchiveEntry>& parts_out) {
  ScratchFolder scratch;
  const std::string archive_path = scratch / "game.zip";
  PackageContents archive;
  archive.entries = entries;
  WritePackage(archive_path, archive);
  const Bytes bytes = ReadFileBytes(archive_path);
  std::vector<ArchiveEntry> parts;
  std::vector<std::string> names;
  const size_t total = bytes.size();
  for (int i = 0; i < count; ++i) {
    const size_t begin = total * size_t(i) / size_t(count);
    const size_t end = total * size_t(i + 1) / size_t(count);
    char name[32];
    std::snprintf(name, sizeof name, "game.zip.%03d", i + 1);
    names.push_back(name);
    parts.push_back({name, Bytes(bytes.begin() + long(begin), bytes.begin() + long(end)), false});
  }
  parts_out = std::move(parts);
  return names;
}

}  // namespace

PackageContents BuildPackage(const PackageInput& pkg, const fs::path& output) {
  PackageContents contents = BuildPackageContents(pkg);
  WritePackage(output, contents);
  return contents;
}

}  // namespace AppFramework::tools
