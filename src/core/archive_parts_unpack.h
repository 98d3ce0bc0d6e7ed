#pragma once
// ArchivePartsUnpack: the unpack of the packaged game files from one zip archive cut into
// parts, run by the boot component (boot.h) instead of the file-list unpack when the packaged
// configuration lists the parts under "unzips".
//
// Run starts one file operation on the engine's I/O workers (FileIo::Run, platform/engine/
// files/file_io.h) that joins the parts in list order into one buffer made for their total
// size (each read from the installed package's entry on Android, from the plain folder
// elsewhere, straight into its place: the archive is held once), counts the archive's entries,
// extracts every entry into the data folder and syncs it; the task meanwhile shows the share
// of extracted entries once a frame and, once the extraction has returned, unpacks the packed
// file list that the archive brings along ("files.txt.zip.bytes" -> "files.txt").
//
// Pace: like every file operation in flight, the extraction holds each frame's task phase up
// to the I/O completion budget, so without a real-time clock the frames keep pace with it
// instead of running far ahead (a run of so many seconds reaches its end, not its limit).
//
// Safety: every entry name is confined to the data folder (base/safe_path.h) and links are
// refused before anything is extracted; so are names that collide (an entry name given twice,
// a file that another entry needs as a folder; FolderNames) and the unpack's own list names.
// One refused entry refuses the whole archive, with an error naming it. An entry's data must
// match its declared sizes: the extraction reads no more than the declared size (an entry
// that inflates to more refuses the archive before more is written), a stored entry's sizes
// agree, and the checksum is checked at the entry's end.
//
// Failures: a part that is not in the package (named), one that cannot be read, an archive
// libzip cannot open, an entry that cannot be extracted, a missing packed file list or one
// that inflates to more than a list of the archive's entries can take
// (FileListUnpack::ListSizeLimit) end the unpack as failed (failure()): the boot then stores no version, so the next start unpacks
// again. The validation result of the archive is logged ("unzip Validate: True/False") and
// does not stop the extraction by itself.
//
// Threads: the worker shares only its own state with the component (a shared pointer: the
// parts' sources and atomic counters); Cancel (called when the owner goes, before its tasks
// stop) makes it stop at the next entry or block, and it never touches the component.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/files/file_io.h"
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
  ~ArchivePartsUnpack();
  ArchivePartsUnpack(const ArchivePartsUnpack&) = delete;
  ArchivePartsUnpack& operator=(const ArchivePartsUnpack&) = delete;

  // Runs the unpack of the archive made of `parts` (file names in the packaged-content folder,
  // in order). When it ends, failure() tells whether the start-up can go on.
  engine::Task Run(std::vector<std::string> parts, Settings settings);

  // Asks the extraction to stop; harmless when none runs.
  void Cancel();

  const std::optional<std::string>& failure() const { return failure_; }

  // ---- views for tests
  float progress() const { return progress_; }
  long long entry_count() const { return state_ ? state_->entries.load(std::memory_order_relaxed) : 0; }
  size_t extracted() const { return state_ ? static_cast<size_t>(state_->extracted.load(std::memory_order_relaxed)) : 0; }
  // Extractions of this process still running on a worker (their component may be gone).
  static int RunningExtractions();

 private:
  // What the extraction shares with the component.
  struct State {
    std::atomic<long long> entries{0};  // the archive's entries, once counted
    std::atomic<int> extracted{0};
    std::atomic<bool> cancel{false};
  };

  std::shared_ptr<State> state_;
  std::shared_ptr<engine::FileOperation> extraction_;
  float progress_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace AppFramework
