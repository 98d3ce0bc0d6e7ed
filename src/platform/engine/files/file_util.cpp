#include "platform/engine/files/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string_view>

#include "platform/engine/files/sandbox.h"

namespace engine {
namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " '" + path + "': " + Reason(error));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Refuses a target that exists and is not a regular file (links are not followed).
void RefuseSpecialTarget(const std::string& path) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
    throw std::runtime_error("cannot write file '" + path + "': not a regular file");
  }
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 engine{std::random_device{}() ^
                                      (static_cast<uint64_t>(::getpid()) << 32)};
  static constexpr char kDigits[] = "0123456789abcdef";
  uint64_t value = engine();
  std::string suffix(12, '0');
  for (char& c : suffix) {
    c = kDigits[value & 15];
    value >>= 4;
  }
  return suffix;
}

// Opens `folder` and applies `sync` (fsync, syncfs) to it; a folder that cannot be opened or
// synced is left as it is (best effort: what was written is already in place).
void SyncOpened(const std::string& folder, int (*sync)(int)) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sync(fd);
  ::close(fd);
}

std::function<void(const std::string&)>& FileSystemSyncObserver() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

}  // namespace

void SyncFolder(const std::string& folder) { SyncOpened(folder, &::fsync); }

void SyncFileSystemOf(const std::string& folder) {
  if (FileSystemSyncObserver()) FileSystemSyncObserver()(folder);
  SyncOpened(folder, &::syncfs);
}

void SetFileSystemSyncObserver(std::function<void(const std::string& folder)> observer) {
  FileSystemSyncObserver() = std::move(observer);
}

void RefuseNulInPath(const std::string& path, const char* what) {
  if (path.find('\0') == std::string::npos) return;
  throw std::runtime_error(std::string(what) + " '" + ShownPath(path) + "': the path holds a NUL byte");
}

int OpenRegularFile(const std::string& path, struct stat* info) {
  RefuseNulInPath(path);
  // O_NONBLOCK: opening a FIFO that nobody writes returns at once instead of waiting for a
  // writer; the fstat below then refuses it like every other non-regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("cannot open file", path, errno);
  struct stat own {};
  struct stat& st = info ? *info : own;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("cannot open file", path, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("cannot open file '" + path + "': not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  struct stat info {};
  const int fd = OpenRegularFile(path, &info);
  std::vector<uint8_t> bytes;
  // The size is only a hint: the loop below reads to the end whatever it turns out to be.
  bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      Fail("cannot read file", path, error);
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

bool IsAtomicWriteTempName(const std::string& file_name) {
  static constexpr std::string_view kMark = ".tmp-";
  constexpr size_t kDigits = 12;
  if (file_name.size() <= kMark.size() + kDigits) return false;
  const size_t mark = file_name.size() - kDigits - kMark.size();
  if (file_name.compare(mark, kMark.size(), kMark) != 0) return false;
  for (size_t i = file_name.size() - kDigits; i < file_name.size(); ++i) {
    const char c = file_name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

size_t RemoveStaleTempFiles(const std::string& folder, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return 0;
  size_t removed = 0;
  auto visit = [&](const fs::directory_entry& entry) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
        IsAtomicWriteTempName(entry.path().filename().string()) && fs::remove(entry.path(), error))
      ++removed;
  };
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      visit(*it);
  } else {
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
      visit(*it);
  }
  return removed;
}

void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, FileSync sync) {
  AtomicFile file(path, sync);
  file.Write(bytes);
  file.Commit();
}

void WriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty() || path.back() == '/') {
    throw std::runtime_error("cannot write file '" + path + "': not a file name");
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("cannot replace file", path, errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create file", path, errno);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      Fail("cannot write file", path, error);
    }
    p += put;
    left -= static_cast<size_t>(put);
  }
#ifdef __linux__
  if (!bytes.empty()) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  if (::close(fd) != 0) Fail("cannot write file", path, errno);
}

AtomicFile::AtomicFile(std::string path, FileSync sync) : path_(std::move(path)), sync_(sync) {
  if (path_.empty() || path_.back() == '/') {
    throw std::runtime_error("cannot write file '" + path_ + "': not a file name");
  }
  RefuseNulInPath(path_, "cannot write file");
  RefuseSpecialTarget(path_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path_ = path_ + ".tmp-" + RandomSuffix();
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) Fail("cannot create file", path_, errno);
  }
  if (fd_ < 0) Fail("cannot create file", path_, EEXIST);
  // A replaced file keeps its permissions.
  struct stat old {};
  if (::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd_, old.st_mode & 07777);
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) Abandon();
}

void AtomicFile::Abandon() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

void AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) throw std::logic_error("AtomicFile::Write after Commit or Abandon: " + path_);
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd_, p, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write file", path_, errno);
    }
    p += put;
    size -= static_cast<size_t>(put);
    written_ += static_cast<uint64_t>(put);
  }
#ifdef __linux__
  // Start the write-back of what is written so far, so that the fsync of Commit() does not
  // have to wait for a whole large file at once.
  if (sync_ == FileSync::Full && written_ - flushed_ >= kWriteBackChunk) {
    ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                      SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
#endif
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw std::logic_error("AtomicFile::Commit after Commit or Abandon: " + path_);
  auto fail = [this](const std::string& what, std::string path, int error) {
    Abandon();
    Fail(what, path, error);
  };
  if (sync_ == FileSync::Full && ::fsync(fd_) != 0) fail("cannot write file", path_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("cannot write file", path_, errno);
  try {
    RefuseSpecialTarget(path_);  // it may have turned into one while the file was written
  } catch (...) {
    Abandon();
    throw;
  }
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) fail("cannot replace file", path_, errno);
  committed_ = true;
  temp_path_.clear();
  if (sync_ == FileSync::Full) SyncFolder(FolderOf(path_));
}

}  // namespace engine
