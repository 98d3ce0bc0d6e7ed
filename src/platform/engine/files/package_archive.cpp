#include "platform/engine/files/package_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

zip* OpenArchive(const std::filesystem::path& path, std::string* error) {
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive && error) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    *error = "cannot open package " + path.string() + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
  }
  return archive;
}

bool IsFolderName(std::string_view name) { return !name.empty() && name.back() == '/'; }

}  // namespace

PackageArchive::PackageArchive(const std::filesystem::path& path) : path_(path) {
  std::string error;
  archive_ = OpenArchive(path, &error);
  if (!archive_) throw std::runtime_error(error);
  BuildIndex();
}

PackageArchive::PackageArchive(OpenTag, std::filesystem::path path, zip* archive)
    : path_(std::move(path)), archive_(archive) {
  BuildIndex();
}

void PackageArchive::BuildIndex() {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  index_.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !st.name || !*st.name)
      continue;
    const auto [it, added] =
        index_.try_emplace(st.name, Indexed{static_cast<uint64_t>(i), (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    if (!added && !it->second.repeated) {
      it->second.repeated = true;
      repeated_.push_back(it->first);
    }
  }
}

const PackageArchive::Indexed* PackageArchive::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &it->second;
}

std::unique_ptr<PackageArchive> PackageArchive::TryOpen(const std::filesystem::path& path,
                                                        std::string* error) {
  zip* archive = OpenArchive(path, error);
  if (!archive) return nullptr;
  return std::unique_ptr<PackageArchive>(new PackageArchive(OpenTag{}, path, archive));
}

std::shared_ptr<PackageArchive> PackageArchive::OpenShared(const std::string& path) {
  struct Opened {
    std::string path;
    struct stat stat;
    std::shared_ptr<PackageArchive> archive;
  };
  static constexpr size_t kOpenPackages = 4;
  static std::mutex mutex;
  static std::vector<Opened> opened;  // most recently used first
  std::lock_guard lock(mutex);
  auto it = std::find_if(opened.begin(), opened.end(), [&](const Opened& p) { return p.path == path; });
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (it != opened.end()) opened.erase(it);
    return nullptr;
  }
  auto same_time = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  if (it != opened.end()) {
    const struct stat& was = it->stat;
    if (it->archive && was.st_dev == st.st_dev && was.st_ino == st.st_ino && was.st_size == st.st_size &&
        same_time(was.st_mtim, st.st_mtim) && same_time(was.st_ctim, st.st_ctim)) {
      std::rotate(opened.begin(), it, it + 1);
      return opened.front().archive;
    }
    opened.erase(it);
  }
  std::shared_ptr<PackageArchive> archive = TryOpen(path);
  if (!archive) return nullptr;
  if (opened.size() >= kOpenPackages) opened.pop_back();
  opened.insert(opened.begin(), Opened{path, st, archive});
  return archive;
}

PackageArchive::~PackageArchive() {
  // Opened read-only: nothing to write back, so discard instead of close.
  if (archive_) zip_discard(archive_);
}

std::vector<std::string> PackageArchive::List(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    std::string_view view(name);
    if (IsFolderName(view) || !view.starts_with(prefix)) continue;
    names.emplace_back(view);
  }
  return names;
}

std::optional<PackageEntry> PackageArchive::Stat(std::string_view name) const {
  const Indexed* found = Find(name);
  if (!found) return std::nullopt;
  std::lock_guard lock(mutex_);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(found->index), ZIP_FL_ENC_GUESS, &st) != 0)
    return std::nullopt;
  PackageEntry entry;
  entry.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : std::string(name);
  entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  entry.compressed_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  entry.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  entry.is_folder = IsFolderName(entry.name);
  return entry;
}

bool PackageArchive::Contains(std::string_view name) const { return !IsFolderName(name) && Find(name); }

std::optional<std::vector<uint8_t>> PackageArchive::Read(std::string_view name) const {
  if (IsFolderName(name)) return std::nullopt;
  const Indexed* found = Find(name);
  if (!found) return std::nullopt;
  auto what = [&] { return "package entry " + std::string(name) + " in " + path_.string(); };
  if (found->repeated) throw std::runtime_error("cannot read " + what() + ": more than one entry has that name");
  std::lock_guard lock(mutex_);

  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(found->index), 0);
  if (!file) throw std::runtime_error("cannot open " + what() + ": " + zip_strerror(archive_));

  // The stored size comes from the archive, so it is trusted only as a hint: the buffer is
  // made that large (up to a bound) and grows with what is actually read, and a mismatch
  // either way is an error.
  const uint64_t stored = found->size;
  constexpr uint64_t kMaxReserve = 64u << 20;
  std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(stored, kMaxReserve)) + 1);
  size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > stored) break;  // longer than stored
      data.resize(std::min<size_t>(data.size() * 2, static_cast<size_t>(stored) + 1));
    }
    zip_int64_t n = zip_fread(file, data.data() + got, data.size() - got);
    if (n < 0) {
      std::string reason = zip_file_strerror(file);
      zip_fclose(file);
      throw std::runtime_error("cannot read " + what() + ": " + reason);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  zip_fclose(file);
  if (got != stored) throw std::runtime_error("cannot read " + what() + ": size differs from the stored size");
  data.resize(got);
  return data;
}

}  // namespace engine
