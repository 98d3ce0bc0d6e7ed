#pragma once
// FileListUnpack: the unpack of the packaged game files by their file list, run by the boot
// component (boot.h) when the packaged version changed.
//
// It copies the name map into the data folder, unpacks the packed file list ("files.txt")
// unless it is there already, keeps the entries still to copy ("needunzipfile.txt", the
// pending list), runs one copy task per entry on the owning component with at most
// kCopySlots copies holding a slot at once (a task is started when a slot frees for it), shows the share copied, and writes back what is
// left when the owner goes (SavePendingList).
//
// Safety: every path of the file list and every stored name of the name map is confined
// (base/safe_path.h) before anything is read or written with it; one unsafe entry refuses the
// whole package before any file is copied. The copies are written without a sync each; the
// data folder is synced before the pending list says they are done (when the unpack
// completes, and when the owner goes in the middle). Each copy is one file operation of the
// engine (FileIo::Copy, platform/engine/files/file_io.h): read from the package, unmasked and
// written in blocks on an I/O worker, so memory does not grow with the files, and completed
// on the main thread. When the owner goes in the middle (its tasks stopped first),
// SavePendingList drops the copies not begun, waits for those under way and removes their
// files (those copies are still pending), so the data folder holds exactly the files the list
// does not name, and nothing is written after. The copies are written in place, not through
// a temporary file: a file is named by the pending list until that sync, so one torn by a
// kill is copied again; their write-back starts as each is written.
//
// Reserved names: a listed file whose name in the data folder is one of the unpack's own
// (the pending list, "files.txt", the packed list, the name-map copy at the top level, or a
// temporary-file name anywhere) refuses the package before anything is copied.
//
// Names that collide refuse the package the same way, naming the entries (base/safe_path.h,
// FolderNames): two listed files landing on one name in the data folder (two paths the name
// map gives one stored name), a listed file that is also a folder of another ("data/cf" and
// "data/cf/inner") or a folder named like one of the unpack's own files, and a listed file
// whose entry the installed package holds twice.
//
// Size: the file list names files of the package, a line each, so it may take at most
// kListBytesPerFile bytes for each file the package holds (ListSizeLimit). A packed list that
// inflates to more refuses the package: the decoding stops as it passes the limit, so neither
// the memory nor the data folder grows with what the list claims.
//
// Resumption: SameListsAsInstalled tells the boot whether the lists an interrupted unpack
// kept in the data folder (the name-map copy and the unmasked packed list) are the installed
// package's own, byte for byte; only then is the pending list resumed.
//
// Copies: a listed file that is not in the package is skipped with a warning naming it; a
// copy that cannot read its packaged file or write its target logs an error naming the file
// and stays pending, and the unpack then ends as failed once the other copies are done.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/app_const.h"
#include "base/file_lists.h"
#include "core/package_reader.h"
#include "platform/engine/files/file_io.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"

namespace AppFramework {

// The checks of a name map read from the package: it has the entries "usexor" and the packed
// list, and every stored name is a safe relative path. Throws FileListError naming `source`.
void CheckNameMap(const AppConst::NameMap& map, const std::string& source);

// The name in the data folder that the listed file `path` is copied to (its stored name when
// `origin_unzip` and there is a map, else the path), after the checks every listed file
// passes before anything is copied: a safe path, an entry of the name map when there is one,
// and a name that is not one the unpack keeps for itself. Throws UnsafePathError or
// FileListError (naming `map_source` for a path the map lacks).
std::string UnpackTarget(const std::string& path, const AppConst::NameMap* map, bool origin_unzip,
                         const std::string& name_map_file, const std::string& map_source);

// UnpackTarget for every listed path, then the names together: no two land on one name in the
// data folder and none is a folder of another or of one of the unpack's own files. Throws
// UnsafePathError, FileListError or NameCollisionError naming the entry.
void CheckUnpackTargets(const std::vector<std::string>& paths, const AppConst::NameMap* map, bool origin_unzip,
                        const std::string& name_map_file, const std::string& map_source);

class FileListUnpack {
 public:
  static constexpr int kCopySlots = 50;
  // The most bytes the file list may take for each file of the package: a line names a file
  // by a path the data folder can hold (below PATH_MAX, 4096 bytes) and a second field.
  static constexpr uint64_t kListBytesPerFile = 8192;
  // The largest file list a package of `file_count` files may unpack (one line to spare).
  static uint64_t ListSizeLimit(size_t file_count);

  struct Settings {
    std::string name_map_file;  // the name map's file name in the package and the data folder
    bool origin_unzip = true;   // store files under their stored names when there is a map
    // The process's name map: set when this unpack reads one (it outlives the unpack).
    AppConst::NameMapPtr* process_map = nullptr;
    // Called once a frame with the share copied (0..1).
    std::function<void(float)> show_progress;
  };

  // Runs the unpack; the copies are tasks of `owner`, which must own this object. When it
  // ends, failure() tells whether the start-up can go on.
  engine::Task Run(engine::Component& owner, Settings settings);

  // Sets `same` when the data folder holds the name-map copy (or none, when the installed
  // package has no map) and the unmasked packed list of the installed package, byte for byte:
  // the lists an unpack of this very package keeps.
  static engine::Task SameListsAsInstalled(const std::string& name_map_file, bool& same);

  // Writes the entries still to copy to the pending list (removing it when none are left),
  // once the copies so far are durable; does nothing unless the copies have started and the
  // list has not been written since. In the middle of the copies, call it once the owner's
  // tasks are stopped.
  void SavePendingList();

  // Why the unpack stopped, when it failed.
  const std::optional<std::string>& failure() const { return failure_; }

  // ---- views for tests and the runner
  const PendingFiles& pending_files() const { return pending_files_; }
  int free_copy_slots() const { return free_copy_slots_; }
  bool use_xor() const { return use_xor_; }
  float progress() const { return progress_; }
  size_t need_unzip_count() const { return need_unzip_count_; }

 private:
  // The steps of Run, in order; each step that fails ends the unpack (Stop).
  bool PrepareDataFolder();
  engine::Task CopyNameMap();
  bool ReadNameMap();
  engine::Task UnpackFileList();
  bool ReadPendingList();
  engine::Task FollowCopies();
  // Throws NameCollisionError when the installed package holds the entry of one of the
  // listed `paths` more than once.
  void CheckSourcesAreSingle(const std::vector<std::string>& paths) const;

  // Starts waiting copies while slots are free, in the order of the list.
  void StartWaitingCopies();
  engine::Task CopyPackedFile(std::string path);
  engine::Task CopyOne(const std::string& path);
  // The confined path of a copy's target, its folder created.
  std::filesystem::path CopyTarget(const std::string& relative);
  const AppConst::NameMap* name_map() const { return settings_.process_map ? settings_.process_map->get() : nullptr; }
  // Ends the unpack as failed. Before the copies start the package (or what was derived from
  // it) is refused: the lists derived from it are removed, so the next start reads the
  // installed package again instead of trusting them.
  void Stop(std::string message);

  Settings settings_;
  PackageReader reader_ = PackageReader("", false);
  std::string data_path_;
  PendingFiles pending_files_;
  bool use_xor_ = false;
  bool save_pending_on_destroy_ = false;
  bool copies_started_ = false;
  int free_copy_slots_ = kCopySlots;
  // Copies not started yet: each starts when a slot frees, so no task waits for a slot.
  engine::Component* owner_ = nullptr;
  std::deque<std::string> waiting_copies_;
  std::string map_copy_;  // the name map's copy in the data folder
  // What the file list and the pending list were made from in this unpack, as messages name
  // them (the package's packed list, the built-in one, the kept "files.txt"); empty when they
  // were kept from an interrupted unpack.
  std::string list_source_;
  std::string pending_source_;
  bool starting_copies_ = false;
  // Folders below the data folder already confined and created ("" for the data folder).
  std::unordered_set<std::string> ready_folders_;
  // The copies on the I/O workers, by listed path.
  struct CopyInFlight {
    std::shared_ptr<engine::FileOperation> operation;
    std::filesystem::path target;
  };
  std::unordered_map<std::string, CopyInFlight> copies_in_flight_;
  int copies_running_ = 0;
  int copies_failed_ = 0;
  size_t need_unzip_count_ = 0;
  float progress_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace AppFramework
