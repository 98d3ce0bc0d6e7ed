#pragma once
// Whole-file reads, crash-safe file writes and syncs: the one implementation every layer uses
// (the engine's settings and bundle writer, and the system through base/file_util.h).
//
// Writes go to a temporary file beside the target ("<name>.tmp-<random>" in the same folder),
// which is flushed to disk (fsync) and then renamed over the target, and finally the folder
// itself is synced. A reader therefore sees either the old file or the complete new one,
// never a partial one, and a failure (or a kill) at any moment leaves the old file intact.
// Because the target is replaced only at the end, a writer may read the very file it is
// replacing: the input and the output of a transformation can be the same path.
//
// A replaced file keeps the permission bits of the file it replaces; a new file gets the
// usual 0666 masked by the process umask. Only a regular file or a missing one is replaced:
// any other kind of target (a symbolic link, a device node, a FIFO, a socket, a folder) is
// refused with "cannot write file '<path>': not a regular file" and left as it is (a rename
// over /dev/null would otherwise turn the device into a regular file). The target is
// checked when the write begins and again right before the rename.
//
// Inputs are opened by OpenRegularFile: without blocking, and only when they are regular
// files, so a FIFO that nobody writes or a device such as /dev/zero is an error instead of a
// hang or a read without end.
//
// A path holding a NUL byte is refused by every function here ("... the path holds a NUL
// byte"): the system's calls would cut it there and work on another file than the one named.
//
// Failures throw std::runtime_error with a message naming the path and the system's reason.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct stat;

namespace engine {

// How far a write is made durable before the rename publishes it.
//   Full: the file and its folder are synced (survives a power loss);
//   Content: the file is synced before the rename, its folder is not: after a power loss the
//         name holds the whole new content or, the rename lost, the old file (or none); for a
//         record whose loss is safe but whose partial content is not;
//   None: no sync (still atomic against a crash or kill of the process; for many files written
//         in a row, whose writer syncs the whole folder once at the end).
enum class FileSync { Full, Content, None };

// Makes the entries of `folder` durable (fsync of the folder: a rename or a new file in it).
// File systems that cannot sync a folder are fine: there is nothing more to do on them.
void SyncFolder(const std::string& folder);
// Flushes everything written on the file system that holds `folder` (syncfs): one call makes
// many files written with FileSync::None durable at once.
void SyncFileSystemOf(const std::string& folder);
// Tests: called with the folder at every SyncFileSystemOf, before the sync (nullptr: none).
void SetFileSystemSyncObserver(std::function<void(const std::string& folder)> observer);

// Throws "<what> '<path>': the path holds a NUL byte" when it does (the NUL shown as \0).
void RefuseNulInPath(const std::string& path, const char* what = "cannot open file");

// Opens an existing file read-only, without blocking (O_NONBLOCK, then fstat), and refuses
// it unless it is a regular file: "cannot open file '<path>': not a regular file". Returns
// the descriptor (blocking mode restored) and fills `info` when given. Other failures throw
// "cannot open file '<path>': " + the system's reason.
int OpenRegularFile(const std::string& path, struct stat* info = nullptr);

// Reads the whole regular file (opened by OpenRegularFile).
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Receives a read's content block by block, in order. The block is the reader's own buffer,
// valid during the call only; the receiver may change it in place (unmask it, say).
using BlockSink = std::function<void(std::span<uint8_t> block)>;
// The size of the blocks a file is read in (ReadFileBlocks).
inline constexpr size_t kFileBlockSize = 256 * 1024;
// Reads the regular file (opened by OpenRegularFile) in blocks of kFileBlockSize, whatever
// its size, handing each to `sink`.
void ReadFileBlocks(const std::string& path, const BlockSink& sink);

// True for the name of a temporary file of an atomic write ("<name>.tmp-" + 12 hex digits).
bool IsAtomicWriteTempName(const std::string& file_name);
// Removes the temporary files that interrupted atomic writes left in `folder` (and, when
// `recursive`, in its sub-folders; links are not followed). Returns how many were removed;
// a missing folder removes nothing.
size_t RemoveStaleTempFiles(const std::string& folder, bool recursive);

// Replaces (or creates) the file at `path` with exactly `bytes`.
void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, FileSync sync = FileSync::Full);

// Writes `bytes` as a new file at `path` (an existing file or link there is removed first, so
// the write never goes through a link), with no temporary file and no sync, and starts the
// write-back of the file (Linux: sync_file_range), so that a later SyncFileSystemOf has little
// left to wait for. Not atomic: a kill can leave a short file, so the caller must keep its own
// record of which writes completed and were synced. (InPlaceFile, written in one piece.)
void WriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes);

// A new file written in place piece by piece, by WriteFileInPlace's rules. The file is created
// with O_EXCL, so nothing is removed when the name is free (the usual case: an unpack into an
// emptied folder); only when something is there is it removed (a file, or a link, which is not
// followed) and the file created again. Destroyed without a successful Finish(), it closes and
// removes the file.
class InPlaceFile {
 public:
  explicit InPlaceFile(std::string path);
  ~InPlaceFile();
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;

  void Write(std::span<const uint8_t> bytes);
  // Starts the write-back and closes the file.
  void Finish();

 private:
  std::string path_;
  int fd_ = -1;
  bool finished_ = false;
  uint64_t written_ = 0;
  uint64_t flushed_ = 0;  // bytes whose write-back has been started
};

// Replaces (or creates) the file at `target` with a copy of the regular file `source`,
// atomically (AtomicFile), copied by the kernel where it can (copy_file_range) and in blocks
// otherwise: memory does not grow with the file.
void CopyFileAtomic(const std::string& source, const std::string& target, FileSync sync = FileSync::Full);

// How much a writer writes before it starts the write-back of what it wrote (sync_file_range),
// so that a large file's write-back overlaps its writing and the final sync has little left.
inline constexpr uint64_t kWriteBackChunk = 4u << 20;

// A file written piece by piece and published by Commit(). Destroyed without a successful
// Commit(), it removes its temporary file and leaves the target untouched.
class AtomicFile {
 public:
  // Creates the temporary file beside `path`.
  explicit AtomicFile(std::string path, FileSync sync = FileSync::Full);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  // Appends what is left of the open file `fd` from its current offset to its end.
  void WriteFrom(int fd);
  // Syncs the temporary file, renames it over the target and syncs the folder. A failure
  // removes the temporary file and leaves the target untouched.
  void Commit();
  // Drops the temporary file now; the target stays untouched.
  void Abandon() noexcept;

  const std::string& path() const { return path_; }
  const std::string& temp_path() const { return temp_path_; }

 private:
  // Starts the write-back of what was written since the last start, once a chunk's worth.
  void StartWriteBack();

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  FileSync sync_;
  bool committed_ = false;
  uint64_t written_ = 0;
  uint64_t flushed_ = 0;  // bytes whose write-back has been started
};

}  // namespace engine
