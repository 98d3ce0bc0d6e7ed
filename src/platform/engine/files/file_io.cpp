/*
 * Runs file reads, copies and writes on worker threads and hands the results back to tasks on the
 * main thread. A request becomes a Job whose closure does the work; Start queues it, WorkerLoop
 * runs it and puts it on the finished list. At the end of each task phase CompleteFinished takes
 * that list, completes the operations and resumes the tasks waiting on them. The Pool holds the
 * queue, the counters and the one mutex over job states, and is shared by the service and its
 * operations.
 */
#include "platform/engine/files/file_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "platform/engine/files/file_util.h"
#include "platform/engine/files/package_archive.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {

// A job is owned jointly by its operation, the queue or finished list and the worker running it,
// so it outlives whichever of them goes first.
struct FileOperation::Job {
  enum class State { Queued, Running, Finished, Dropped };
  std::function<void(Job&)> work;  // run on a worker; fills the outcome or throws
  // The outcome, written by the worker before `state` turns Finished (under the pool's lock).
  Status status = Status::Error;
  std::vector<uint8_t> bytes;
  std::string error;
  State state = State::Queued;  // guarded by the pool's lock
  // Main thread only: the operation, cleared when it is destroyed.
  FileOperation* operation = nullptr;
};

// Operations hold the pool by shared_ptr, so one that is destroyed after the FileIo still has a
// mutex to lock.
struct FileOperation::Pool {
  std::mutex mutex;
  std::condition_variable work_ready;  // a job was queued, or the pool stops
  std::condition_variable job_done;    // a job finished (or was dropped)
  std::deque<std::shared_ptr<Job>> queue;
  std::vector<std::shared_ptr<Job>> finished;  // not yet taken by the main thread
  std::vector<std::thread> workers;
  bool stopping = false;
  // Counts queued and running jobs. It falls when a job finishes or is dropped from the queue, not
  // when the main thread collects the result.
  size_t in_flight = 0;
  size_t peak_in_flight = 0;
};

// ---- FileOperation

FileOperation::FileOperation(std::shared_ptr<Pool> pool, std::shared_ptr<Job> job)
    : pool_(std::move(pool)), job_(std::move(job)) {
  job_->operation = this;
}

FileOperation::~FileOperation() {
  // A finished job may still be in the finished list; the null pointer tells CompleteFinished to
  // skip it.
  job_->operation = nullptr;
  std::unique_lock lock(pool_->mutex);
  // A job no worker has taken is removed and never runs, so destroying an operation early can
  // cancel a write altogether. One already running is carried through to its end.
  if (job_->state == Job::State::Queued) {
    job_->state = Job::State::Dropped;
    --pool_->in_flight;
    std::erase(pool_->queue, job_);
  }
  // A worker is on it: wait, so that nothing is written after the operation is gone.
  pool_->job_done.wait(lock, [&] { return job_->state != Job::State::Running; });
}

// These accessors take no lock, so use them once the operation is done. Before that a worker may
// be writing the fields, and status still starts out as Error.
FileOperation::Status FileOperation::status() const { return job_->status; }
std::vector<uint8_t>& FileOperation::bytes() { return job_->bytes; }
const std::string& FileOperation::error() const { return job_->error; }

void FileOperation::FinishNow() {
  if (isDone()) return;
  {
    std::lock_guard lock(pool_->mutex);
    // A queued, running or dropped job is left alone. Seeing Finished under the lock also
    // guarantees that the worker's writes to the outcome are visible here.
    if (job_->state != Job::State::Finished) return;
  }
  // Runs after the lock is released, since the mutex is not recursive and completion could lead
  // back into the pool.
  Complete();
}

// ---- FileIo

namespace {
// The operations finished on the workers resume their tasks at the end of each task phase.
void CompleteFileOperations(Engine& engine) {
  // An engine without a FileIo service has nothing to complete, and none is created for it here.
  if (FileIo* io = engine.FindService<FileIo>()) io->CompleteFinished();
}
}  // namespace

FileIo::FileIo(Engine& engine) : engine_(engine), pool_(std::make_shared<FileOperation::Pool>()) {
  InstallFrameStageHook(FrameStage::AfterTasks, &CompleteFileOperations);
  // The pool must exist before the first thread starts, because WorkerLoop dereferences it at
  // once. The threads capture this, which is why the destructor joins them.
  for (int i = 0; i < kWorkers; ++i) pool_->workers.emplace_back([this] { WorkerLoop(); });
}

// Queued jobs are dropped, running ones are allowed to finish, and the threads are joined before
// the members go away.
FileIo::~FileIo() {
  {
    std::lock_guard lock(pool_->mutex);
    pool_->stopping = true;
    for (auto& job : pool_->queue) job->state = FileOperation::Job::State::Dropped;
    // With five jobs in flight of which three are queued, this leaves two, and the workers take
    // those off as they finish. It must come before the clear, which sets the queue's size to 0.
    pool_->in_flight -= pool_->queue.size();
    pool_->queue.clear();
  }
  pool_->work_ready.notify_all();
  for (std::thread& worker : pool_->workers) worker.join();
  // Wakes threads blocked in Wait on a job that was just dropped, as no worker will ever signal
  // for it.
  pool_->job_done.notify_all();
}

FileIo& FileIo::Current() {
  Engine* engine = Engine::Current();
  if (!engine) throw std::logic_error("FileIo: no engine is running");
  return engine->Service<FileIo>();
}

void FileIo::WorkerLoop() {
  using State = FileOperation::Job::State;
  FileOperation::Pool& pool = *pool_;
  // The lock is held throughout the loop except in the wait and while a job's work runs, so
  // several workers can do file work at once.
  std::unique_lock lock(pool.mutex);
  while (true) {
    pool.work_ready.wait(lock, [&] { return pool.stopping || !pool.queue.empty(); });
    // Tested before the queue is touched, so no further job begins once stopping is set.
    if (pool.stopping) return;
    std::shared_ptr<FileOperation::Job> job = std::move(pool.queue.front());
    pool.queue.pop_front();
    job->state = State::Running;
    lock.unlock();
    // An exception leaving a thread function would end the process. Caught here, it becomes the
    // operation's Error status and message, so the work closures can simply throw.
    try {
      job->work(*job);
    } catch (const std::exception& e) {
      job->status = FileOperation::Status::Error;
      job->error = e.what();
    } catch (...) {
      job->status = FileOperation::Status::Error;
      job->error = "unknown error";
    }
    job->work = nullptr;  // its inputs (a write's bytes) go now, on the worker
    lock.lock();
    // Set under the lock after the outcome is complete; whoever sees Finished under the same lock
    // can read the outcome.
    job->state = State::Finished;
    --pool.in_flight;
    pool.finished.push_back(std::move(job));
    pool.job_done.notify_all();
  }
}

std::shared_ptr<FileOperation> FileIo::Start(std::shared_ptr<FileOperation::Job> job) {
  // The operation is made before the job is queued, so the job's back pointer is in place before a
  // worker can finish it.
  auto operation = std::shared_ptr<FileOperation>(new FileOperation(pool_, job));
  {
    std::lock_guard lock(pool_->mutex);
    pool_->queue.push_back(std::move(job));
    ++pool_->in_flight;
    pool_->peak_in_flight = std::max(pool_->peak_in_flight, pool_->in_flight);
  }
  pool_->work_ready.notify_one();
  return operation;
}

namespace {

// True when the file is not there (or a folder on its way is not one).
bool FileIsMissing(const std::string& path) {
  // Comes before c_str(), which would otherwise cut the path at an embedded NUL and test a
  // different file.
  RefuseNulInPath(path);
  struct stat st {};
  // lstat does not follow a final symbolic link, so a dangling link counts as present. So does a
  // path failing with another error, such as EACCES; the caller then goes on to open it.
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The archive a source reads, opened (or null when it cannot be).
std::shared_ptr<const PackageArchive> ArchiveOf(const FileSource& source) {
  return source.archive ? source.archive : PackageArchive::OpenShared(source.path);
}

// Why a source read nothing.
std::string MissingReason(const FileSource& source) {
  // An empty entry name marks a plain file; otherwise the path names a package. The package is
  // looked up again here merely to choose the message.
  if (source.entry.empty()) return source.path + ": no such file";
  if (!ArchiveOf(source)) return source.path + ": no such package";
  return source.Name() + ": no such entry in the package";
}

}  // namespace

// Returns false when the source is not there, without reporting why; other failures of a plain
// file surface as exceptions from the read.
bool ReadSourceBlocks(const FileSource& source, const BlockSink& sink) {
  if (source.entry.empty()) {
    if (FileIsMissing(source.path)) return false;
    ReadFileBlocks(source.path, sink);
    return true;
  }
  const std::shared_ptr<const PackageArchive> archive = ArchiveOf(source);
  return archive && archive->ReadBlocks(source.entry, sink);
}

std::optional<uint64_t> SourceSize(const FileSource& source) {
  if (source.entry.empty()) {
    if (FileIsMissing(source.path)) return std::nullopt;
    struct stat st {};
    // The size comes from the opened file, since lstat on a symbolic link would give the length of
    // the link itself.
    const int fd = OpenRegularFile(source.path, &st);
    ::close(fd);
    return static_cast<uint64_t>(st.st_size);
  }
  const std::shared_ptr<const PackageArchive> archive = ArchiveOf(source);
  if (!archive || !archive->Contains(source.entry)) return std::nullopt;
  return archive->Stat(source.entry)->size;
}

std::shared_ptr<FileOperation> FileIo::ReadFile(std::string path) {
  return ReadSource(FileSource::File(std::move(path)));
}

std::shared_ptr<FileOperation> FileIo::ReadPackageEntry(std::string package, std::string entry) {
  return ReadSource(FileSource::InPackage(std::move(package), std::move(entry)));
}

std::shared_ptr<FileOperation> FileIo::ReadSource(FileSource source) {
  auto job = std::make_shared<FileOperation::Job>();
  job->work = [source = std::move(source)](FileOperation::Job& out) {
    std::vector<uint8_t> bytes;
    if (const std::optional<uint64_t> size = SourceSize(source)) {
      // A hint only, and a bounded one: the read stops where the content does.
      bytes.reserve(static_cast<size_t>(std::min<uint64_t>(*size, 64u << 20)));
    }
    if (!ReadSourceBlocks(source, [&](std::span<uint8_t> block) { bytes.insert(bytes.end(), block.begin(), block.end()); })) {
      out.status = FileOperation::Status::Missing;
      out.error = MissingReason(source);
      return;
    }
    // Handed over only after a complete read. If the read throws part way, the operation's bytes
    // stay empty and no partial content shows.
    out.bytes = std::move(bytes);
    out.status = FileOperation::Status::Ok;
  };
  return Start(std::move(job));
}

std::shared_ptr<FileOperation> FileIo::Copy(FileSource source, std::string target, BlockTransform transform) {
  auto job = std::make_shared<FileOperation::Job>();
  job->work = [source = std::move(source), target = std::move(target),
               transform = std::move(transform)](FileOperation::Job& out) {
    // The target is made only once the source is known to be there.
    std::shared_ptr<const PackageArchive> archive;
    // For a package the condition also opens the archive and keeps it, so the copy below reads
    // from the very archive that was checked. For a plain file archive stays null, which later
    // selects ReadFileBlocks.
    if (source.entry.empty() ? FileIsMissing(source.path)
                             : !(archive = ArchiveOf(source)) || !archive->Contains(source.entry)) {
      out.status = FileOperation::Status::Missing;
      out.error = MissingReason(source);
      return;
    }
    InPlaceFile file(target);
    uint64_t offset = 0;
    const BlockSink write = [&](std::span<uint8_t> block) {
      // The transform may change the block in place before it is written, and receives the
      // position of its first byte: blocks of 100 and 50 bytes arrive with offsets 0 and 100.
      // Advancing offset first would shift every position.
      if (transform) transform(block, offset);
      offset += block.size();
      file.Write(block);
    };
    if (archive) archive->ReadBlocks(source.entry, write);
    else ReadFileBlocks(source.path, write);
    // Reached once all blocks are written; an exception before it skips both this call and the Ok
    // status.
    file.Finish();
    out.status = FileOperation::Status::Ok;
  };
  return Start(std::move(job));
}

std::shared_ptr<FileOperation> FileIo::Run(std::function<void()> work) {
  auto job = std::make_shared<FileOperation::Job>();
  job->work = [work = std::move(work)](FileOperation::Job& out) {
    // A normal return means Ok; an exception is turned into Error by WorkerLoop.
    work();
    out.status = FileOperation::Status::Ok;
  };
  return Start(std::move(job));
}

std::shared_ptr<FileOperation> FileIo::WriteInPlace(std::string path, std::vector<uint8_t> bytes) {
  auto job = std::make_shared<FileOperation::Job>();
  // The closure owns the path and bytes, so the caller's buffers need not outlive the call.
  job->work = [path = std::move(path), bytes = std::move(bytes)](FileOperation::Job& out) {
    engine::WriteFileInPlace(path, bytes);
    out.status = FileOperation::Status::Ok;
  };
  return Start(std::move(job));
}

size_t FileIo::inFlight() const {
  std::lock_guard lock(pool_->mutex);
  return pool_->in_flight;
}

size_t FileIo::peakInFlight() const {
  std::lock_guard lock(pool_->mutex);
  return pool_->peak_in_flight;
}

// Blocks until the job is finished or dropped, but does not complete the operation; that is left
// to FinishNow or CompleteFinished.
void FileIo::Wait(const FileOperation& operation) {
  using State = FileOperation::Job::State;
  std::unique_lock lock(pool_->mutex);
  const FileOperation::Job& job = *operation.job_;
  pool_->job_done.wait(lock, [&] { return job.state == State::Finished || job.state == State::Dropped; });
}

void FileIo::CompleteFinished() {
  using Clock = std::chrono::steady_clock;
  auto after = [](double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  const auto deadline = after(completion_budget_);
  // The first wait may outlast the budget: with a budget of 2 ms and a first wait of 5 ms, up to 5
  // ms pass waiting for the first result, and the check at the loop's end then returns after that
  // batch.
  const auto first_deadline = after(std::max(completion_budget_, kFirstCompletionWait));
  bool first = true;
  while (true) {
    {
      std::unique_lock lock(pool_->mutex);
      if (pool_->finished.empty()) {
        if (pool_->in_flight == 0) return;
        pool_->job_done.wait_until(lock, first ? first_deadline : deadline,
                                   [&] { return !pool_->finished.empty() || pool_->in_flight == 0; });
        if (pool_->finished.empty()) return;  // out of time, or nothing more to come
      }
      // Swapping takes the whole batch at once and frees the lock, so workers can go on delivering
      // while tasks run. finished_ is empty at this point, which leaves the pool with an empty
      // list.
      finished_.swap(pool_->finished);
    }
    first = false;
    // Complete them, then resume their tasks in the order the tasks were started (the
    // engine's order for every wait); those tasks may start the next operations.
    std::unordered_set<const detail::OperationSlot*> completed;
    for (const auto& job : finished_) {
      FileOperation* operation = job->operation;
      if (!operation) continue;  // dropped by its owner meanwhile
      // Takes the pool's lock itself, so it must not be called while that lock is held.
      operation->FinishNow();
      completed.insert(operation->slot().get());
    }
    finished_.clear();
    if (!completed.empty()) {
      Engine::Impl& impl = *engine_.impl_;
      // A resumed task may add tasks and make the vector reallocate. Indexing with a fresh size
      // each time, and holding the state by its own shared_ptr, keeps the loop valid.
      for (size_t i = 0; i < impl.tasks.size(); ++i) {
        std::shared_ptr<detail::TaskState> state = impl.tasks[i];
        if (state->finished() || state->running || state->wait != detail::WaitKind::Operation || !state->operation)
          continue;
        // Matching by slot resumes every task waiting on the same operation, not just the first.
        if (completed.count(state->operation.get())) impl.ResumeTask(state);
      }
    }
    // Checked after a batch, so results already waiting are delivered even with a budget of 0.
    // With time left, the loop turns again and can collect operations the resumed tasks have just
    // started.
    if (Clock::now() >= deadline) return;
  }
}

}  // namespace engine
