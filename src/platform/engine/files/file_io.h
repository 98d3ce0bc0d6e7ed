#pragma once
// File operations off the main thread: whole-file reads, reads of a package entry and writes
// in place, run by a small fixed pool of worker threads and completed on the main thread.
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
// Main thread only, like the rest of the engine, except what the workers do internally.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/task.h"

namespace engine {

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
  void WorkerLoop();

  Engine& engine_;
  std::shared_ptr<FileOperation::Pool> pool_;
  std::vector<std::shared_ptr<FileOperation::Job>> finished_;  // main thread's batch
  double completion_budget_ = kCompletionBudget;
};

}  // namespace engine
