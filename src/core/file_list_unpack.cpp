#include "core/file_list_unpack.h"

#include <algorithm>
#include <filesystem>

#include "base/file_util.h"
#include "base/safe_path.h"
#include "core/unpack_names.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "resources/lzma_codec.h"
#include "platform/engine/base/text_resources.h"
#include "resources/util.h"

namespace fs = std::filesystem;

namespace AppFramework {
namespace {

using engine::AsText;
using engine::Trim;
using engine::TrimmedCopy;

std::vector<uint8_t> Unmask(std::vector<uint8_t> bytes, bool use_xor, const std::string& key) {
  if (use_xor) Util::XorInPlace(bytes, key, 0);
  return bytes;
}

}  // namespace

void CheckNameMap(const AppConst::NameMap& map, const std::string& source) {
  for (const char* key : {"usexor", unpack_names::kPackedList}) {
    if (!map.count(key)) throw FileListError(source + ": the name map has no entry \"" + key + "\"");
  }
  for (const auto& [path, stored] : map) {
    if (path == "usexor") continue;
    std::string reason;
    if (!IsSafeRelativePath(stored, &reason))
      throw FileListError(source + ": the stored name of '" + path + "' is refused: " +
                          UnsafePathError(stored, reason).what());
  }
}

std::string UnpackTarget(const std::string& path, const AppConst::NameMap* map, bool origin_unzip,
                         const std::string& name_map_file, const std::string& map_source) {
  std::string reason;
  if (!IsSafeRelativePath(path, &reason)) throw UnsafePathError(path, reason);
  if (map && !map->count(path))
    throw FileListError("the listed file '" + path + "' has no entry in the name map " + map_source);
  std::string target = TrimmedCopy((origin_unzip && map) ? map->at(path) : path);
  const bool top_level = target.find('/') == std::string::npos;
  if ((top_level && (target == unpack_names::kPendingList || target == unpack_names::kList ||
                     target == unpack_names::kPackedList || target == name_map_file)) ||
      IsAtomicWriteTempName(fs::path(target).filename().string())) {
    throw FileListError("the listed file '" + path + "' would be written as '" + target +
                        "', a name the unpack keeps for itself in the data folder");
  }
  return target;
}

void CheckUnpackTargets(const std::vector<std::string>& paths, const AppConst::NameMap* map, bool origin_unzip,
                        const std::string& name_map_file, const std::string& map_source) {
  FolderNames names;
  for (const char* own : {unpack_names::kPendingList, unpack_names::kList, unpack_names::kPackedList}) names.Reserve(own);
  if (!name_map_file.empty()) names.Reserve(name_map_file);
  for (const std::string& path : paths) names.AddFile(UnpackTarget(path, map, origin_unzip, name_map_file, map_source), path);
}

namespace {

// The packed file list the package gives, unmasked (`packed_name` is its name in the package,
// also the mask's key): its entry, else the built-in one; `source` names the one taken. Leaves
// `out` empty when there is neither.
engine::Task TakePackedList(const PackageReader& reader, const std::string& packed_name, bool use_xor,
                            std::optional<std::vector<uint8_t>>& out, std::string& source) {
  out.reset();
  PackageRead read;
  co_await reader.Read(packed_name, read);
  if (read.ok()) {
    out = std::move(read.bytes);
    source = reader.Name(packed_name);
  } else if (!read.missing() && !reader.through_requests()) {
    engine::Log::Warning(read.error);
  }
  if (reader.through_requests()) co_await engine::NextFrame{};
  if (!out) {
    if (auto builtin = engine::TextResources::Load("files.txt.zip")) {
      engine::Log::Info("the package has no packed file list; using the built-in one");
      out = std::vector<uint8_t>(builtin->begin(), builtin->end());
      source = "the built-in file list \"files.txt.zip\"";
    }
  }
  if (out) *out = Unmask(std::move(*out), use_xor, packed_name);
}

// The bytes of a file of the data folder, or nothing when it is missing or cannot be read.
std::optional<std::vector<uint8_t>> KeptBytes(const std::string& path) {
  try {
    if (!fs::exists(path)) return std::nullopt;
    return ReadFileBytes(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

engine::Task FileListUnpack::SameListsAsInstalled(const std::string& name_map_file, bool& same) {
  same = false;
  const PackageReader reader = PackageReader::ForThisDevice();
  const std::string data_path = Util::DataPath();
  // The name map: the package's and the copy are both missing, or the same bytes.
  PackageRead map_read;
  co_await reader.Read(name_map_file, map_read);
  if (!map_read.ok() && !map_read.missing()) co_return;
  const std::optional<std::vector<uint8_t>> map_copy = KeptBytes(data_path + name_map_file);
  if (map_read.ok() != map_copy.has_value() || (map_copy && *map_copy != map_read.bytes)) co_return;
  std::string packed_name = unpack_names::kPackedList;
  bool use_xor = false;
  if (map_copy) {
    try {
      const AppConst::NameMap map = ParseNameMap(AsText(*map_copy), name_map_file);
      CheckNameMap(map, name_map_file);
      packed_name = map.at(unpack_names::kPackedList);
      use_xor = map.at("usexor") == "True";
    } catch (const std::exception&) {
      co_return;
    }
  }
  // The packed list, unmasked, as the unpack took it.
  std::optional<std::vector<uint8_t>> packed;
  std::string packed_source;
  co_await TakePackedList(reader, packed_name, use_xor, packed, packed_source);
  const std::optional<std::vector<uint8_t>> packed_copy = KeptBytes(data_path + unpack_names::kPackedList);
  if (!packed || !packed_copy || *packed != *packed_copy) co_return;
  // And the file list unpacked from it (the lists are written without a sync of their own).
  const std::optional<std::vector<uint8_t>> list = KeptBytes(data_path + unpack_names::kList);
  if (!list) co_return;
  try {
    size_t at = 0;
    bool equal = true;
    // No longer than the kept list: a longer output is not the same list.
    LzmaFileCodec::DecompressBlocks(
        data_path + unpack_names::kPackedList,
        [&](std::span<uint8_t> block) {
          equal = equal && std::equal(block.begin(), block.end(), list->begin() + long(at));
          at += block.size();
        },
        list->size());
    same = equal && at == list->size();
  } catch (const std::exception&) {
  }
}

void FileListUnpack::Stop(std::string message) {
  failure_ = std::move(message);
  if (copies_started_ || data_path_.empty()) return;
  pending_files_.Clear();
  save_pending_on_destroy_ = false;
  std::error_code ignored;
  for (const std::string& name : {std::string(unpack_names::kPendingList), std::string(unpack_names::kList),
                                  std::string(unpack_names::kPackedList), settings_.name_map_file}) {
    if (!name.empty()) fs::remove(data_path_ + name, ignored);
  }
}

engine::Task FileListUnpack::Run(engine::Component& owner, Settings settings) {
  settings_ = std::move(settings);
  reader_ = PackageReader::ForThisDevice();
  data_path_ = Util::DataPath();
  owner_ = &owner;
  if (!PrepareDataFolder()) co_return;
  co_await CopyNameMap();
  if (failure_ || !ReadNameMap()) co_return;
  co_await UnpackFileList();
  if (failure_) co_return;
  engine::Log::Info("使用解压文件方式,等待解压文件!");
  if (!ReadPendingList()) co_return;
  save_pending_on_destroy_ = false;
  if (pending_files_.empty()) co_return;
  save_pending_on_destroy_ = true;
  copies_started_ = true;
  for (std::string& path : pending_files_.Paths()) waiting_copies_.push_back(std::move(path));
  StartWaitingCopies();
  co_await FollowCopies();
}

bool FileListUnpack::PrepareDataFolder() {
  try {
    fs::create_directories(data_path_);
  } catch (const std::exception& e) {
    Stop(std::string("cannot create the data folder: ") + e.what());
    return false;
  }
  // A kill during an earlier unpack may have left temporary files of interrupted writes.
  RemoveStaleTempFiles(data_path_, true);
  map_copy_ = data_path_ + settings_.name_map_file;
  return true;
}

engine::Task FileListUnpack::CopyNameMap() {
  PackageRead read;
  const std::string& map_name = settings_.name_map_file;
  co_await reader_.Read(map_name, read);
  if (read.ok()) {
    try {
      // Not synced: a copy lost to a power cut fails the resume check (SameListsAsInstalled),
      // and the completed unpack syncs the whole data folder.
      WriteFileAtomic(map_copy_, read.bytes, FileSync::None);
    } catch (const std::exception& e) {
      Stop(e.what());
      co_return;
    }
    *settings_.process_map = std::make_shared<AppConst::NameMap>();
  } else if (!read.missing()) {
    Stop(reader_.Name(map_name) + ": cannot read the name map (" + read.error + ")");
  }
}

bool FileListUnpack::ReadNameMap() {
  AppConst::NameMapPtr& map = *settings_.process_map;
  if (!map) return true;
  try {
    // The copy holds the package's bytes: errors name the package's entry.
    const std::string source = reader_.Name(settings_.name_map_file);
    *map = ParseNameMap(AsText(ReadFileBytes(map_copy_)), source);
    CheckNameMap(*map, source);
  } catch (const std::exception& e) {
    Stop(e.what());
    return false;
  }
  auto it = map->find("usexor");
  use_xor_ = it != map->end() && it->second == "True";
  return true;
}

uint64_t FileListUnpack::ListSizeLimit(size_t file_count) {
  return (static_cast<uint64_t>(file_count) + 1) * kListBytesPerFile;
}

engine::Task FileListUnpack::UnpackFileList() {
  const AppConst::NameMap* map = name_map();
  const std::string packed_name = map ? map->at(unpack_names::kPackedList) : unpack_names::kPackedList;
  const std::string unmasked_copy = data_path_ + unpack_names::kPackedList;
  const std::string list_path = data_path_ + unpack_names::kList;
  const std::string pending_path = data_path_ + unpack_names::kPendingList;
  if (!fs::exists(list_path)) {
    std::error_code ignored;
    fs::remove(unmasked_copy, ignored);
    std::optional<std::vector<uint8_t>> packed;
    std::string packed_source;
    co_await TakePackedList(reader_, packed_name, use_xor_, packed, packed_source);
    if (!packed) {
      // Without a name map the list is looked for under its packaged name; a package with md5
      // names made with another XOR key holds both under other names.
      Stop(reader_.Name(packed_name) + ": the packed file list is missing, and there is no built-in one" +
           (map ? std::string()
                : "; nor is there the name map \"" + settings_.name_map_file +
                      "\" that a package with md5 names made with this XOR key holds"));
      co_return;
    }
    // The list names files of the package, a line each: a list that inflates to more than
    // the package's files can take is refused as soon as the decoder passes that size.
    const size_t file_count = reader_.FileCount();
    const uint64_t limit = ListSizeLimit(file_count);
    try {
      // Not synced, as the name map's copy; the pending list below is, before any copy.
      WriteFileAtomic(unmasked_copy, *packed, FileSync::None);
      LzmaFileCodec::DecompressFile(unmasked_copy, list_path, FileSync::None, limit);
    } catch (const LzmaSizeLimitError&) {
      Stop(packed_source + ": the packed file list inflates to more than " + std::to_string(limit) +
           " bytes, more than a list of the package's " + std::to_string(file_count) + " files can take (" +
           std::to_string(kListBytesPerFile) + " bytes a file); the package is refused");
      co_return;
    } catch (const std::exception& e) {
      Stop(packed_source + ": cannot unpack the file list: " + e.what());
      co_return;
    }
    list_source_ = packed_source;
  }
  if (!fs::exists(pending_path)) {
    // A pending list made now is the file list line for line: its errors name where the list
    // came from.
    pending_source_ = list_source_.empty() ? list_path : list_source_;
    try {
      // Its content is synced before it takes its name: a power cut may lose the list (the next
      // start then unpacks afresh), never leave it short (which would resume with files left
      // out). Its folder is synced with the data folder at the end.
      WriteFileAtomic(pending_path, ReadFileBytes(list_path), FileSync::Content);
    } catch (const std::exception& e) {
      Stop(e.what());
    }
  }
}

bool FileListUnpack::ReadPendingList() {
  // Every path is checked, and the names together, before anything is copied.
  // Errors name the package's list when the pending list was made from it in this unpack,
  // else the pending list kept from an interrupted one.
  const std::string pending_path = data_path_ + unpack_names::kPendingList;
  const std::string source = pending_source_.empty() ? pending_path : pending_source_;
  std::vector<uint8_t> text;
  try {
    text = ReadFileBytes(pending_path);
    // Its errors name the source and the line.
    pending_files_ = PendingFiles::Parse(AsText(text), source);
  } catch (const std::exception& e) {
    pending_files_.Clear();
    Stop(e.what());
    return false;
  }
  try {
    const std::vector<std::string> paths = pending_files_.Paths();
    CheckUnpackTargets(paths, name_map(), settings_.origin_unzip, settings_.name_map_file,
                       reader_.Name(settings_.name_map_file));
    CheckSourcesAreSingle(paths);
  } catch (const std::exception& e) {
    pending_files_.Clear();
    Stop(source + ": " + e.what());
    return false;
  }
  need_unzip_count_ = pending_files_.size();
  return true;
}

void FileListUnpack::CheckSourcesAreSingle(const std::vector<std::string>& paths) const {
  const std::vector<std::string> repeated = reader_.RepeatedNames();
  if (repeated.empty()) return;
  const std::unordered_set<std::string> twice(repeated.begin(), repeated.end());
  const AppConst::NameMap* map = name_map();
  for (const std::string& path : paths) {
    const std::string source = TrimmedCopy(map ? map->at(path) : path);
    if (twice.count(source)) {
      throw NameCollisionError(path, "the package holds more than one entry named '" + reader_.Name(source) +
                                         "' for the listed file '" + path + "'");
    }
  }
}

engine::Task FileListUnpack::FollowCopies() {
  if (pending_files_.empty()) {
    SavePendingList();
    co_return;
  }
  while (true) {
    engine::Log::Info("剩余" + std::to_string(pending_files_.size()) + "个文件需要解压");
    progress_ = 1.0f - static_cast<float>(pending_files_.size()) / static_cast<float>(need_unzip_count_);
    if (settings_.show_progress) settings_.show_progress(progress_);
    co_await engine::EndOfFrame{};
    // The copies hand their slots on as they end; this only catches a slot freed by a copy
    // that ended abnormally.
    StartWaitingCopies();
    if (pending_files_.empty()) {
      SavePendingList();
      co_return;
    }
    if (copies_failed_ > 0 && copies_running_ == 0 && waiting_copies_.empty()) {
      // Keep what is left for the next start, which resumes.
      SavePendingList();
      Stop(std::to_string(copies_failed_) + " packaged files could not be copied; the next start resumes");
      co_return;
    }
  }
}

void FileListUnpack::StartWaitingCopies() {
  // A copy that ends within its first step hands its slot on while this loop runs; the loop
  // starts the next one, so the starts never nest.
  if (starting_copies_ || !owner_) return;
  starting_copies_ = true;
  while (free_copy_slots_ > 0 && !waiting_copies_.empty()) {
    std::string path = std::move(waiting_copies_.front());
    waiting_copies_.pop_front();
    --free_copy_slots_;
    owner_->StartCoroutine(CopyPackedFile(std::move(path)));
  }
  starting_copies_ = false;
}

engine::Task FileListUnpack::CopyPackedFile(std::string path) {
  // Started with a slot taken for it (StartWaitingCopies); the slot is held from the read until
  // the file is written, and handed on to the next waiting copy as soon as the copy ends (in
  // the frame its write completes in). A copy stopped with its owner only frees it.
  ++copies_running_;
  struct Running {
    FileListUnpack& unpack;
    bool handed_on = false;
    ~Running() {
      --unpack.copies_running_;
      if (!handed_on) ++unpack.free_copy_slots_;
    }
    void HandOn() {
      handed_on = true;
      ++unpack.free_copy_slots_;
      unpack.StartWaitingCopies();
    }
  } running{*this};
  co_await CopyOne(path);
  running.HandOn();
}

fs::path FileListUnpack::CopyTarget(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  if (!ready_folders_.count(folder)) {
    // The first file of a folder: the whole path is confined (links below the data folder
    // refused) and the folder made; later files of the folder only need the text rules, and
    // the write itself refuses a link at the file's own name.
    fs::path target = ConfinedPath(data_path_, relative);
    fs::create_directories(target.parent_path());
    ready_folders_.insert(folder);
    return target;
  }
  std::string reason;
  if (!IsSafeRelativePath(relative, &reason)) throw UnsafePathError(relative, reason);
  return fs::path(data_path_) / relative;
}

engine::Task FileListUnpack::CopyOne(const std::string& path) {
  const AppConst::NameMap* map = name_map();
  const std::string stored = map ? map->at(path) : path;
  const std::string target_name = (settings_.origin_unzip && map) ? map->at(path) : path;
  fs::path target;
  try {
    target = CopyTarget(TrimmedCopy(target_name));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("cannot copy '") + path + "': " + e.what());
    ++copies_failed_;
    co_return;
  }

  // The copy runs on one of the engine's I/O workers, streamed in blocks and unmasked on the
  // way; this task resumes on the main thread within the frame it completes in. In place:
  // until the data folder is synced and the pending list rewritten, the file is still listed
  // as pending, so a copy torn by a kill is made again on the next start.
  engine::FileSource source;
  try {
    source = reader_.Source(TrimmedCopy(stored));
  } catch (const std::exception& e) {
    engine::Log::Error("cannot read the packaged file '" + path + "' (" + e.what() + ")");
    ++copies_failed_;
    co_return;
  }
  engine::BlockTransform unmask;
  if (use_xor_) {
    unmask = [key = stored](std::span<uint8_t> block, uint64_t offset) { Util::XorInPlace(block, key, offset); };
  }
  std::shared_ptr<engine::FileOperation> copy =
      engine::FileIo::Current().Copy(std::move(source), target.string(), std::move(unmask));
  copies_in_flight_[path] = {copy, target};
  co_await copy;
  copies_in_flight_.erase(path);
  if (copy->missing()) {
    engine::Log::Warning("the packaged file '" + path + "' is missing from the package; skipped");
    pending_files_.Remove(path);
    co_return;
  }
  if (!copy->ok()) {
    // A damaged entry or a target that cannot be written: it stays pending, so the next start
    // tries again.
    engine::Log::Error("cannot copy the packaged file '" + path + "': " + copy->error());
    ++copies_failed_;
    co_return;
  }
  pending_files_.Remove(path);
}

void FileListUnpack::SavePendingList() {
  if (!save_pending_on_destroy_) return;
  save_pending_on_destroy_ = false;
  const std::string pending_path = data_path_ + unpack_names::kPendingList;
  // The owner going in the middle (its tasks stopped): the copies still in flight go, those
  // not begun dropped and those on a worker waited for, and their files removed: those copies
  // are still pending, so the next start makes them again, and meanwhile the data folder
  // holds exactly the files the list does not name. Nothing is written after this.
  if (!copies_in_flight_.empty()) {
    for (auto& [path, copy] : copies_in_flight_) {
      copy.operation.reset();
      std::error_code ignored;
      fs::remove(copy.target, ignored);
    }
    copies_in_flight_.clear();
  }
  try {
    // The copies were written without a sync: make them durable before the list stops
    // naming them.
    SyncFileSystemOf(data_path_);
    if (pending_files_.empty()) {
      std::error_code ignored;
      fs::remove(pending_path, ignored);
      return;
    }
    std::string text = pending_files_.Serialize();
    WriteFileAtomic(pending_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("cannot save the list of files still to unpack: ") + e.what());
  }
}

}  // namespace AppFramework
