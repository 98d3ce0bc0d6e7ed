#pragma once
// File operations off the main thread: whole-file reads, reads of a package entry, writes in
// place, copies of a file or a package entry into a file streamed in bounded blocks, and
// other file work of a caller's own (Run), run by a small fixed pool of worker threads and
// completed on the main thread.
//
//   auto read = engine::FileIo::Current().ReadFile(path);
//   co_await read;                       // a task step; resumes on the main thread
//   if (read->ok()) Use(read->bytes());
//
// FileIo is an engine service (one per engine, made on first use, engine.h). Its kWorkers
// threads take the operations in the order they were started and only ever touch the
// operation's own job (its inputs and its outcome), never the engine or the operation object.
//
// Completion: in the frame's task phase, after the tasks whose waits are over have run, the
// operations that have finished by then complete and the tasks awaiting them resume at once
// (in the order the tasks were started), within that frame, even when the wait began in that
// same frame (the one exception to "a wait resumes no earlier than the next frame", task.h).
// Those tasks may start further operations; the phase goes on completing operations as they
// finish, waiting for the workers while some are in flight, until none is in flight or
// the completion budget (kCompletionBudget of real time unless set) has passed since the phase
// began completing. So a chain of
// file operations advances at the disk's pace rather than one step a frame, while a frame
// waits for file I/O at most that budget (none when no operation is in flight, and the main
// thread never reads or writes a file itself). Only this step completes them (the poll at the
// start of the task phase leaves them alone), so a budget of 0 means one batch a frame.
//
// Outcome: ok (with the bytes for a read), missing (no such file or package entry; the
// package itself missing counts as missing too) or an error with the system's reason (the
// message of the underlying engine call, file_util.h / package_archive.h).
//
// Lifetimes: destroying an operation (or stopping the task that holds it) before it finished
// drops it when it has not begun, and waits for it when a worker is running it: once the
// destructor returns, nothing of it is read or written any more. The service's destructor
// (at engine shutdown, after the scene and its tasks are gone) drops the operations not begun
// and joins the workers; an operation that outlives it stays unfinished.
//
// Memory: a copy holds one block of its content at a time (the worker's own buffers,
// PackageArchive::kBlockSize, kFileBlockSize), whatever the file's size, so the bytes in
// flight are bounded by the number of workers, not by the files or the operations queued;
// whole-file reads and writes hold their content.
//
// Main thread only, like the rest of the engine, except what the workers do internally.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/files/file_util.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/task.h"

namespace engine {

class PackageArchive;

// Where a file operation reads: a plain file, or a file entry of a zip archive (the installed
// package, read through PackageArchive::OpenShared, so it stays open between reads).
struct FileSource {
  std::string path;   // the file, or the archive
  std::string entry;  // the entry's name in the archive; empty for a plain file
  // The archive at `path`, opened already: a caller reading many entries of one package opens
  // it once (and reads them all from the same file, should it be replaced meanwhile).
  std::shared_ptr<const PackageArchive> archive;

  static FileSource File(std::string path) { return {std::move(path), {}, nullptr}; }
  static FileSource InPackage(std::string package, std::string entry,
                              std::shared_ptr<const PackageArchive> opened = nullptr) {
    return {std::move(package), std::move(entry), std::move(opened)};
  }
  // "path" or "package!/entry", as messages name it.
  std::string Name() const { return entry.empty() ? path : path + "!/" + entry; }
};

// On the calling thread: hands the source's content to `sink` block by block and returns true,
// or returns false when there is no such file or entry (a missing package counts as missing).
// Throws std::runtime_error when it cannot be read (file_util.h, package_archive.h).
bool ReadSourceBlocks(const FileSource& source, const BlockSink& sink);
// The source's size (a file's, or an entry's declared size), or nothing when it is missing.
std::optional<uint64_t> SourceSize(const FileSource& source);

// Changes a block of a copy in place before it is written; `offset` is the block's place in
// the file. Runs on a worker: it may touch nothing but its own captures.
using BlockTransform = std::function<void(std::span<uint8_t> block, uint64_t offset)>;

class FileOperation : public AsyncOperation {
 public:
  enum class Status { Ok, Missing, Error };
  ~FileOperation() override;

  // Valid once done.
  Status status() const;
  bool ok() const { return status() == Status::Ok; }
  bool missing() const { return status() == Status::Missing; }
  // What a read read (empty for a write); may be moved out.
  std::vector<uint8_t>& bytes();
  const std::string& error() const;

  struct Job;  // file_io.cpp
  struct Pool;

 private:
  friend class FileIo;
  FileOperation(std::shared_ptr<Pool> pool, std::shared_ptr<Job> job);
  void FinishNow();  // completes it when its job has finished

  std::shared_ptr<Pool> pool_;
  std::shared_ptr<Job> job_;
};

class FileIo : public EngineService {
 public:
  static constexpr int kWorkers = 3;
  static constexpr double kCompletionBudget = 0.008;  // seconds a frame, see the header comment
  static constexpr double kFirstCompletionWait = 0.001;

  explicit FileIo(Engine& engine);
  ~FileIo() override;

  // The current engine's service (made on first use). Throws std::logic_error without one.
  static FileIo& Current();

  // Reads the whole regular file at `path`.
  std::shared_ptr<FileOperation> ReadFile(std::string path);
  // Reads the file entry `entry` of the zip archive at `package` (PackageArchive::OpenShared:
  // the package stays open between reads).
  std::shared_ptr<FileOperation> ReadPackageEntry(std::string package, std::string entry);
  // Writes `bytes` as the file at `path`, in place (WriteFileInPlace, file_util.h).
  std::shared_ptr<FileOperation> WriteInPlace(std::string path, std::vector<uint8_t> bytes);
  // Copies `source` as a new file at `target`, in place (InPlaceFile, file_util.h), block by
  // block through `transform` when given. Missing when the source is; the target is then not
  // made. A copy that fails part-way removes what it wrote.
  std::shared_ptr<FileOperation> Copy(FileSource source, std::string target, BlockTransform transform = {});
  // Runs `work` on a worker, for file work that is the caller's own (an archive's extraction,
  // say). Ok when it returns, an error with its message when it throws. Like every operation
  // in flight it holds the frames' task phase up to the completion budget, so the frames of a
  // headless run keep pace with it; it shares with the main thread only what it captured,
  // and a long one should watch a flag of its own to stop early.
  std::shared_ptr<FileOperation> Run(std::function<void()> work);

  // Operations started and not finished (queued or running) right now, and the most there
  // ever were at once.
  size_t inFlight() const;
  size_t peakInFlight() const;

  // The real time a frame's task phase may spend completing operations (kCompletionBudget
  // unless set). 0: one batch a frame, the operations finished when the phase looks (it waits
  // for the first one at most kFirstCompletionWait when none has finished yet); the copies
  // then advance one step a frame, which frame-by-frame tests rely on.
  void set_completion_budget(double seconds) { completion_budget_ = seconds > 0 ? seconds : 0; }
  double completion_budget() const { return completion_budget_; }

  // Blocks until `operation` has finished on its worker (or was dropped at shutdown), without
  // completing it: for an owner that must know, as it goes, which writes reached the disk.
  void Wait(const FileOperation& operation);

  // Called by the engine at the end of the task phase (see the header comment).
  void CompleteFinished();

 private:
  std::shared_ptr<FileOperation> Start(std::shared_ptr<FileOperation::Job> job);
  std::shared_ptr<FileOperation> ReadSource(FileSource source);
  void WorkerLoop();

  Engine& engine_;
  std::shared_ptr<FileOperation::Pool> pool_;
  std::vector<std::shared_ptr<FileOperation::Job>> finished_;  // main thread's batch
  double completion_budget_ = kCompletionBudget;
};

}  // namespace engine
