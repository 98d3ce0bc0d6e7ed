#pragma once
// ArchivePartsUnpack: the unpack of the packaged game files from one zip archive cut into
// parts, run by the boot component (boot.h) instead of the file-list unpack when the packaged
// configuration lists the parts under "unzips".
//
// Run joins the parts in list order (each read through the PackageReader, so "jar:file://"
// on Android and plain files elsewhere), counts the archive's entries and starts a background
// thread that extracts every entry into the data folder; the task then shows the share of
// extracted entries once a frame and, once the thread has returned, unpacks the packed file
// list that the archive brings along ("files.txt.zip.bytes" -> "files.txt").
//
// Safety: every entry name is confined to the data folder (base/safe_path.h) and links are
// refused before anything is extracted; one unsafe entry refuses the whole archive, with an
// error naming it. An entry named like the unpack's own pending list is refused the same way.
//
// Failures: a part that cannot be read, an archive libzip cannot open, an entry that cannot
// be extracted or a missing packed file list end the unpack as failed (failure()): the boot
// then stores no version, so the next start unpacks again. The validation result of the
// archive is logged ("unzip Validate: True/False") and does not stop the extraction by itself.
//
// Threads: the background thread shares only its own state with the component (a shared
// pointer: the archive bytes, which the main thread no longer touches, and atomic counters);
// Cancel (called when the owner goes) makes it stop at the next entry or block, and it never
// touches the component. The thread is detached: it does not keep the process alive.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/objects/task.h"

namespace AppFramework {

// The three operations of the zip library the unpack relies on, on an archive held in memory.
namespace zip_archive {
// True when libzip finds the archive consistent (central directory and local headers agree).
bool Validate(const std::vector<uint8_t>& archive);
// The number of entries, or -1 when the archive cannot be opened.
long long CountEntries(const std::vector<uint8_t>& archive);
// Extracts every entry below `folder`, raising `extracted` after each entry; stops early when
// `cancel` is set. Returns an error text, empty when every entry was extracted.
std::string ExtractAll(const std::vector<uint8_t>& archive, const std::string& folder, std::atomic<int>& extracted,
                       const std::atomic<bool>& cancel);
}  // namespace zip_archive

class ArchivePartsUnpack {
 public:
  struct Settings {
    // Called once a frame with the share extracted (0..1).
    std::function<void(float)> show_progress;
  };

  ArchivePartsUnpack() = default;
  ~ArchivePartsUnpack() { Cancel(); }
  ArchivePartsUnpack(const ArchivePartsUnpack&) = delete;
  ArchivePartsUnpack& operator=(const ArchivePartsUnpack&) = delete;

  // Runs the unpack of the archive made of `parts` (file names in the packaged-content folder,
  // in order). When it ends, failure() tells whether the start-up can go on.
  engine::Task Run(std::vector<std::string> parts, Settings settings);

  // Asks the background thread to stop; harmless when none runs.
  void Cancel();

  const std::optional<std::string>& failure() const { return failure_; }

  // ---- views for tests
  float progress() const { return progress_; }
  long long entry_count() const { return entry_count_; }
  size_t extracted() const { return state_ ? static_cast<size_t>(state_->extracted.load(std::memory_order_relaxed)) : 0; }
  // Background threads of this process still running (their component may be gone).
  static int RunningThreads();

 private:
  // What the background thread shares with the component.
  struct State {
    std::vector<uint8_t> archive;  // written before the thread starts, then read only
    std::string folder;
    std::atomic<int> extracted{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};  // extraction returned; `error` is set before it
    std::string error;
  };

  std::shared_ptr<State> state_;
  long long entry_count_ = 0;
  float progress_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace AppFramework
