#include "platform/engine/files/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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

// Starts the write-back of the bytes of `fd` from `flushed` to `written` (sync_file_range)
// once at least `chunk` of them wait, and moves `flushed` on. Elsewhere than Linux: nothing.
void StartWriteBackOf(int fd, uint64_t& flushed, uint64_t written, uint64_t chunk) {
#ifdef __linux__
  if (written < flushed + chunk || written == flushed) return;
  ::sync_file_range(fd, static_cast<off_t>(flushed), static_cast<off_t>(written - flushed), SYNC_FILE_RANGE_WRITE);
  flushed = written;
#else
  (void)fd, (void)flushed, (void)written, (void)chunk;
#endif
}

// Writes all of `data` to `fd`, throwing "cannot write file '<path>': ..." on failure.
void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write file", path, errno);
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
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

void ReadFileBlocks(const std::string& path, const BlockSink& sink) {
  const int fd = OpenRegularFile(path);
  // This thread's block, kept between reads (a worker reads many files), unless a read on
  // this thread is under way already (a sink that reads).
  thread_local std::unique_ptr<uint8_t[]> kept;
  thread_local bool in_use = false;
  std::unique_ptr<uint8_t[]> own;
  uint8_t* block;
  if (in_use) {
    own.reset(new uint8_t[kFileBlockSize]);
    block = own.get();
  } else {
    if (!kept) kept.reset(new uint8_t[kFileBlockSize]);
    block = kept.get();
  }
  struct Guard {
    int fd;
    bool& flag;
    bool set;
    ~Guard() {
      ::close(fd);
      if (set) flag = false;
    }
  } guard{fd, in_use, !in_use};
  in_use = true;
  for (;;) {
    const ssize_t got = ::read(fd, block, kFileBlockSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read file", path, errno);
    }
    if (got == 0) break;
    sink(std::span<uint8_t>(block, static_cast<size_t>(got)));
  }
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
  InPlaceFile file(path);
  file.Write(bytes);
  file.Finish();
}

InPlaceFile::InPlaceFile(std::string path) : path_(std::move(path)) {
  if (path_.empty() || path_.back() == '/') {
    throw std::runtime_error("cannot write file '" + path_ + "': not a file name");
  }
  RefuseNulInPath(path_, "cannot write file");
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::open(path_.c_str(), kFlags, 0666);
  if (fd_ < 0 && errno == EEXIST) {
    // Something is there already (a copy torn by a kill, say): removed, never followed.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) Fail("cannot replace file", path_, errno);
    fd_ = ::open(path_.c_str(), kFlags, 0666);
  }
  if (fd_ < 0) Fail("cannot create file", path_, errno);
}

InPlaceFile::~InPlaceFile() {
  if (finished_) return;
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

void InPlaceFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) throw std::logic_error("InPlaceFile::Write after Finish: " + path_);
  WriteAll(fd_, bytes.data(), bytes.size(), path_);
  written_ += bytes.size();
  // A large file's write-back starts as it goes, so that it overlaps the rest of the copy.
  StartWriteBackOf(fd_, flushed_, written_, kWriteBackChunk);
}

void InPlaceFile::Finish() {
  if (fd_ < 0) throw std::logic_error("InPlaceFile::Finish twice: " + path_);
  StartWriteBackOf(fd_, flushed_, written_, 1);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write file", path_, errno);
  finished_ = true;
}

void CopyFileAtomic(const std::string& source, const std::string& target, FileSync sync) {
  const int in = OpenRegularFile(source);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  AtomicFile file(target, sync);
  file.WriteFrom(in);
  file.Commit();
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
  WriteAll(fd_, static_cast<const uint8_t*>(data), size, path_);
  written_ += size;
  StartWriteBack();
}

void AtomicFile::StartWriteBack() {
  // The write-back of what is written so far, so that the fsync of Commit() does not have to
  // wait for a whole large file at once.
  if (sync_ != FileSync::None) StartWriteBackOf(fd_, flushed_, written_, kWriteBackChunk);
}

void AtomicFile::WriteFrom(int in) {
  if (fd_ < 0) throw std::logic_error("AtomicFile::WriteFrom after Commit or Abandon: " + path_);
#ifdef __linux__
  // In the kernel, without passing through this process's memory.
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, fd_, nullptr, kWriteBackChunk, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // Not between these files (other file systems on old kernels, special files): the
      // blocks below do it.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
      Fail("cannot write file", path_, errno);
    }
    if (copied == 0) return;
    written_ += static_cast<uint64_t>(copied);
    StartWriteBack();
  }
#endif
  std::vector<uint8_t> block(kFileBlockSize);
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("cannot copy into file", path_, errno);
    }
    if (got == 0) return;
    Write(block.data(), static_cast<size_t>(got));
  }
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw std::logic_error("AtomicFile::Commit after Commit or Abandon: " + path_);
  auto fail = [this](const std::string& what, std::string path, int error) {
    Abandon();
    Fail(what, path, error);
  };
  if (sync_ != FileSync::None && ::fsync(fd_) != 0) fail("cannot write file", path_, errno);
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
