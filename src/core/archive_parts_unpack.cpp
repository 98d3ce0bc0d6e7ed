#include "core/archive_parts_unpack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "base/file_lists.h"
#include "base/file_util.h"
#include "base/safe_path.h"
#include "core/file_list_unpack.h"
#include "core/package_reader.h"
#include "core/unpack_names.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "resources/lzma_codec.h"
#include "resources/util.h"

namespace fs = std::filesystem;

namespace AppFramework {
namespace {

using engine::Trim;

constexpr size_t kBlockSize = 64 * 1024;

// An archive opened from memory; closes itself.
class OpenArchive {
 public:
  OpenArchive(const std::vector<uint8_t>& bytes, int flags) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      archive_ = zip_open_from_source(source, flags | ZIP_RDONLY, &error);
      if (!archive_) zip_source_free(source);
    }
    if (!archive_) error_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  ~OpenArchive() {
    if (archive_) zip_discard(archive_);
  }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

  zip_t* get() const { return archive_; }
  const std::string& error() const { return error_; }

 private:
  zip_t* archive_ = nullptr;
  std::string error_;
};

// An entry's name as the data folder takes it: a folder entry ("a/b/") without its final "/".
struct EntryName {
  std::string relative;
  bool folder = false;
};

// Checks every entry before anything is written: names confined by the text rules, no links
// or other special files, none of the unpack's own bookkeeping names, and no two landing on
// one name or a file where another needs a folder. Returns an error text.
std::string CheckEntries(zip_t* archive, std::vector<EntryName>& names) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  names.clear();
  names.reserve(static_cast<size_t>(count));
  FolderNames taken;
  taken.Reserve(unpack_names::kPendingList);
  taken.Reserve(unpack_names::kList);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) return "entry " + std::to_string(i) + " of the archive has no name: " + zip_strerror(archive);
    EntryName name{raw, false};
    if (!name.relative.empty() && name.relative.back() == '/') {
      name.relative.pop_back();
      name.folder = true;
    }
    std::string reason;
    if (!IsSafeRelativePath(name.relative, &reason)) return UnsafePathError(raw, reason).what();
    if (name.relative == unpack_names::kPendingList || name.relative == unpack_names::kList) {
      return UnsafePathError(raw, "the unpack keeps its own file list under that name").what();
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      const mode_t type = (attributes >> 16) & S_IFMT;
      if (type == S_IFLNK) return UnsafePathError(raw, "links are not extracted").what();
      if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        return UnsafePathError(raw, "only files and folders are extracted").what();
      }
    }
    try {
      if (name.folder) taken.AddFolder(name.relative, raw);
      else taken.AddFile(name.relative);
    } catch (const NameCollisionError& e) {
      return e.what();
    }
    names.push_back(std::move(name));
  }
  return {};
}

// Writes entry `index` of `archive` to `target` in blocks; returns an error text. The data must
// match the entry's declared sizes: no more than its size is read (one byte more tells an
// entry that inflates to more), a stored entry's sizes agree, and the checksum is checked at
// its end.
std::string ExtractFile(zip_t* archive, zip_uint64_t index, const fs::path& target, const std::atomic<bool>& cancel) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    return "cannot read the entry: " + std::string(zip_strerror(archive));
  }
  const uint64_t declared = st.size;
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE && (st.valid & ZIP_STAT_COMP_SIZE) &&
      st.comp_size != declared) {
    return "its data does not match its declared sizes (stored, " + std::to_string(st.comp_size) + " bytes for " +
           std::to_string(declared) + ")";
  }
  zip_file_t* in = zip_fopen_index(archive, index, 0);
  if (!in) return "cannot read the entry: " + std::string(zip_strerror(archive));
  // O_NOFOLLOW: the confinement check found no link, and none may appear in its place.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    const int saved = errno;
    zip_fclose(in);
    return "cannot write " + target.string() + ": " + std::strerror(saved);
  }
  std::string error;
  std::vector<char> block(kBlockSize);
  uint64_t total = 0;
  while (error.empty()) {
    if (cancel.load(std::memory_order_relaxed)) {
      error = "cancelled";
      break;
    }
    const uint64_t want = std::min<uint64_t>(block.size(), declared - total + 1);
    const zip_int64_t got = zip_fread(in, block.data(), want);
    if (got < 0) {
      error = "cannot read the entry: " + std::string(zip_file_strerror(in));
      break;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    if (total > declared) {
      error = "its data is longer than its declared size of " + std::to_string(declared) + " bytes";
      break;
    }
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t wrote = ::write(out, block.data() + done, static_cast<size_t>(got - done));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        break;
      }
      done += wrote;
    }
  }
  if (error.empty() && total < declared) {
    error = "its data is shorter than its declared size of " + std::to_string(declared) + " bytes";
  }
  if (::close(out) != 0 && error.empty()) error = "cannot write " + target.string() + ": " + std::strerror(errno);
  // zip_fclose reports a CRC mismatch of a damaged entry.
  if (zip_fclose(in) != 0 && error.empty()) error = "the entry is damaged (its checksum does not match)";
  // What a refused entry wrote is not its content.
  if (!error.empty()) ::unlink(target.c_str());
  return error;
}

// One part of the archive: its name in the list, as messages show it, and where it is read.
struct Part {
  std::string name;
  std::string shown;
  engine::FileSource source;
};

// The parts joined in order into one buffer made for their total size, each read straight
// into its place. Throws naming a part that is missing or cannot be read.
std::vector<uint8_t> JoinParts(const std::vector<Part>& parts, const std::atomic<bool>& cancel) {
  uint64_t total = 0;
  for (const Part& part : parts) {
    const std::optional<uint64_t> size = engine::SourceSize(part.source);
    if (!size) throw std::runtime_error("the archive part '" + part.name + "' is not in the package (" + part.shown + ")");
    total += *size;
  }
  std::vector<uint8_t> archive;
  try {
    archive.reserve(static_cast<size_t>(total));
  } catch (const std::exception&) {
    throw std::runtime_error("the archive parts, " + std::to_string(total) + " bytes in all, cannot be held in memory");
  }
  for (const Part& part : parts) {
    try {
      const bool found = engine::ReadSourceBlocks(part.source, [&](std::span<uint8_t> block) {
        if (cancel.load(std::memory_order_relaxed)) throw std::runtime_error("cancelled");
        archive.insert(archive.end(), block.begin(), block.end());
      });
      if (!found) throw std::runtime_error("it is not in the package");
    } catch (const std::exception& e) {
      throw std::runtime_error(part.shown + ": cannot read the archive part (" + e.what() + ")");
    }
  }
  return archive;
}

std::atomic<int> running_extractions{0};

}  // namespace

namespace zip_archive {

bool Validate(const std::vector<uint8_t>& archive) {
  OpenArchive opened(archive, ZIP_CHECKCONS);
  return opened.get() != nullptr;
}

long long CountEntries(const std::vector<uint8_t>& archive) {
  OpenArchive opened(archive, 0);
  return opened.get() ? static_cast<long long>(zip_get_num_entries(opened.get(), 0)) : -1;
}

std::string ExtractAll(const std::vector<uint8_t>& archive, const std::string& folder, std::atomic<int>& extracted,
                       const std::atomic<bool>& cancel) {
  OpenArchive opened(archive, 0);
  if (!opened.get()) return "cannot open the archive: " + opened.error();
  std::vector<EntryName> names;
  if (std::string error = CheckEntries(opened.get(), names); !error.empty()) return error;
  for (size_t i = 0; i < names.size(); ++i) {
    if (cancel.load(std::memory_order_relaxed)) return "cancelled";
    const EntryName& name = names[i];
    try {
      const fs::path target = ConfinedPath(folder, name.relative);
      if (name.folder) {
        fs::create_directories(target);
      } else {
        fs::create_directories(target.parent_path());
        if (std::string error = ExtractFile(opened.get(), i, target, cancel); !error.empty()) {
          return "'" + name.relative + "': " + error;
        }
      }
    } catch (const std::exception& e) {
      return "'" + name.relative + "': " + e.what();
    }
    extracted.fetch_add(1, std::memory_order_relaxed);
  }
  return {};
}

}  // namespace zip_archive

int ArchivePartsUnpack::RunningExtractions() { return running_extractions.load(std::memory_order_acquire); }

ArchivePartsUnpack::~ArchivePartsUnpack() {
  Cancel();
  // Waits for the extraction when a worker runs it: nothing is written after.
  extraction_.reset();
}

void ArchivePartsUnpack::Cancel() {
  if (state_) state_->cancel.store(true, std::memory_order_relaxed);
}

engine::Task ArchivePartsUnpack::Run(std::vector<std::string> parts, Settings settings) {
  const std::string data_path = Util::DataPath();
  try {
    fs::create_directories(data_path);
  } catch (const std::exception& e) {
    failure_ = std::string("cannot create the data folder: ") + e.what();
    co_return;
  }

  // 1. Where each part is read.
  std::vector<Part> sources;
  const PackageReader reader = PackageReader::ForThisDevice();
  for (const std::string& part : parts) {
    const std::string name(Trim(part));
    engine::Log::Info("unzip->" + std::string(Trim(reader.Name(part))));
    try {
      sources.push_back({name, reader.Name(name), reader.Source(name)});
    } catch (const std::exception& e) {
      failure_ = reader.Name(name) + ": cannot read the archive part (" + e.what() + ")";
      co_return;
    }
  }

  // 2. The join, the count and the extraction on an I/O worker that shares only `state`.
  state_ = std::make_shared<State>();
  extraction_ = engine::FileIo::Current().Run([state = state_, sources = std::move(sources), data_path] {
    running_extractions.fetch_add(1, std::memory_order_acq_rel);
    struct Running {
      ~Running() { running_extractions.fetch_sub(1, std::memory_order_acq_rel); }
    } running;
    const std::vector<uint8_t> archive = JoinParts(sources, state->cancel);
    const long long count = zip_archive::CountEntries(archive);
    engine::Log::Info("unzip total files: " + std::to_string(count));
    if (count < 0) throw std::runtime_error("the joined archive parts are not a zip archive");
    state->entries.store(count, std::memory_order_relaxed);
    const bool valid = zip_archive::Validate(archive);
    engine::Log::Info(std::string("unzip Validate: ") + (valid ? "True" : "False"));
    const std::string error = zip_archive::ExtractAll(archive, data_path, state->extracted, state->cancel);
    if (!error.empty()) throw std::runtime_error("cannot extract the archive parts: " + error);
    // The extracted files become durable before the boot may store the version.
    SyncFileSystemOf(data_path);
  });

  // 3. The bar follows the extracted entries once a frame until the extraction has returned.
  while (true) {
    const bool done = extraction_->isDone();
    const long long count = state_->entries.load(std::memory_order_relaxed);
    const int extracted = state_->extracted.load(std::memory_order_relaxed);
    progress_ = count > 0 ? std::min(1.0f, static_cast<float>(extracted) / static_cast<float>(count)) : (done ? 1.0f : 0.0f);
    if (settings.show_progress) settings.show_progress(progress_);
    if (done) break;
    co_await engine::EndOfFrame{};
  }
  if (!extraction_->ok()) {
    failure_ = extraction_->error();
    co_return;
  }

  // 4. The packed file list the archive brought along, no larger than a list of the archive's
  // entries can be (FileListUnpack::ListSizeLimit): the decoding stops as it passes that.
  const long long entries = state_->entries.load(std::memory_order_relaxed);
  const uint64_t limit = FileListUnpack::ListSizeLimit(entries > 0 ? static_cast<size_t>(entries) : 0);
  try {
    LzmaFileCodec::DecompressFile(data_path + unpack_names::kPackedList, data_path + unpack_names::kList,
                                  FileSync::Full, limit);
  } catch (const LzmaSizeLimitError&) {
    failure_ = "the file list of the archive inflates to more than " + std::to_string(limit) +
               " bytes, more than a list of its " + std::to_string(entries) + " entries can take (" +
               std::to_string(FileListUnpack::kListBytesPerFile) + " bytes an entry)";
    co_return;
  } catch (const std::exception& e) {
    failure_ = std::string("cannot unpack the file list of the archive: ") + e.what();
    co_return;
  }
  // A list of files still to unpack left by an interrupted file-list unpack names nothing
  // that is still missing now.
  std::error_code ignored;
  fs::remove(data_path + unpack_names::kPendingList, ignored);
}

}  // namespace AppFramework
