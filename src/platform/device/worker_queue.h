#pragma once
// A single worker thread that runs queued jobs in order: the "own thread" on which the fake
// SDKs deliver their callbacks. Flush waits until everything queued so far has run; the
// destructor runs what is queued and joins the thread.
//
// A job that throws ends only itself: the exception is written to the engine log at exception
// level ("Exception on the <name>'s thread: <what>"), on the worker thread, as an uncaught
// exception on an SDK's thread is reported on the device; the thread goes on with the next job.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/engine/base/log.h"

namespace device {

class WorkerQueue {
 public:
  // `name` names the SDK in the exception lines ("ad SDK").
  explicit WorkerQueue(std::string name) : name_(std::move(name)), thread_([this] { Run(); }) {}
  ~WorkerQueue() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  // Waits until every job posted before the call has run (not from the worker itself).
  void Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

  std::thread::id id() const { return thread_.get_id(); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, nothing left
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        LogException(e.what());
      } catch (...) {
        LogException("unknown exception");
      }
      job = nullptr;
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  void LogException(const char* what) noexcept {
    try {
      engine::Log::Exception("Exception on the " + name_ + "'s thread: " + what);
    } catch (...) {
      // Out of memory for the line: the thread still goes on.
    }
  }

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

}  // namespace device
