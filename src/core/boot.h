#pragma once
// Main: the boot component. It copies the start-up settings into AppConst, checks the
// packaged version, unpacks the packaged game files into the data folder when the version
// changed (resuming an interrupted unpack), and at the end of start-up removes its own object,
// installs the managers on "GameManager" (GameBegin::Init) and starts the scripts
// (GameManager::OnResourceInited). A boot component in a boot scene loaded again while the
// game runs (GameBegin::GameRuns) removes its object the same way but installs and starts
// nothing: the kept managers and their Lua state go on.
//
// Main keeps the screen and the sequence; the package is read through PackageReader
// (package_reader.h), which hides "jar:file://" addresses versus plain files, and the unpack
// by file list is FileListUnpack (file_list_unpack.h), which owns the pending list, the copy
// slots and the copies. When the packaged configuration lists archive parts under "unzips"
// (a non-empty list of file names), ArchivePartsUnpack (archive_parts_unpack.h) unpacks from
// those instead, with the same version bookkeeping and end of start-up.
//
// Failures that stop the start-up (a missing or broken configuration, a broken package, a
// copy that failed) write one error line, leave the boot screen as it is and report a fatal
// error to the application (engine::Application::Fail), which makes the runner exit non-zero.
// An unpack that failed part-way keeps "needunzipfile.txt", so the next start resumes.
// A missing reference of the screen fails the start-up of the first scene; a scene loaded
// later whose boot component leaves one unset is refused by the load (its references are
// required, engine::kRequired), and the game goes on.
//
// Resumption: "needunzipfile.txt" is resumed only when the interrupted unpack was one of this
// very package: the configuration copy in the configuration folder, the name-map copy and the
// unmasked packed list in the data folder are the installed package's, byte for byte (a
// package of the same version with other content does not resume the other's list);
// otherwise the data folder is cleared and the unpack starts afresh. The
// stored version is withdrawn (durably) before an unpack first changes the data folder and
// stored again only after a completed unpack, once the data folder is durable: a stored
// version always names a complete data folder, and a failure to store it fails the start-up.
//
// On Android a failed fetch of the configuration copy is logged and tried again, one attempt
// a frame, until one succeeds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/app_const.h"
#include "base/file_lists.h"
#include "core/archive_parts_unpack.h"
#include "core/file_list_unpack.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"
#include "platform/engine/ui/ui.h"

namespace engine {
class ClassTable;
class Settings;
}

namespace AppFramework {

class GameBegin;

class Main : public engine::Component {
 public:
  // ---- scene settings
  engine::Handle<engine::ui::Image> loadingbar_di;     // background of the loading bar
  engine::Handle<engine::ui::Image> loadingbar_image;  // fill of the loading bar
  engine::Handle<engine::ui::Text> unzip_text;         // text shown while unpacking
  engine::Handle<engine::ui::Image> unzip_bg;          // the start-up background picture
  engine::Handle<engine::ui::Image> logo;
  bool check_unzip = true;
  engine::Handle<GameBegin> gb;

  // ---- process-wide state
  static inline AppConst::NameMapPtr path2md5_Map;  // the name map read in this process
  static inline bool game_is_first = true;
  static inline bool OriginUnzip = true;
  static constexpr int kCopySlots = FileListUnpack::kCopySlots;
  // Restores the process-start values (tests).
  static void ResetProcessState();

  // ---- views for tests and the runner
  enum class Phase { Waiting, Checking, Unpacking, Finished, Failed };
  Phase phase() const { return phase_; }
  const PendingFiles& pendingFiles() const { return unpack_.pending_files(); }
  int freeCopySlots() const { return unpack_.free_copy_slots(); }
  const std::string& nameMapFile() const { return name_map_file_; }
  bool useXor() const { return unpack_.use_xor(); }
  // Fill amount last shown on the loading bar, and the number of entries the unpack read.
  float progress() const { return unpack_.progress(); }
  size_t needUnzipCount() const { return unpack_.need_unzip_count(); }
  const ArchivePartsUnpack& archiveUnpack() const { return archive_unpack_; }

  // The packaged configuration.
  struct PackagedConfig {
    int32_t main_version = 0;
    std::string unzip_bg = "unzip_bg.jpg";
    std::optional<bool> origin_unzip;
    // The archive parts to unpack from, in order; empty: unpack by the file list.
    std::vector<std::string> unzips;
  };

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task CheckMainVersionRoutine();
  // The steps of the version check, in order; a step that fails the start-up says so through
  // phase() (Fail).
  engine::Task ReadPackagedConfig(bool first_pass);
  bool UnpackIsDue() const;
  engine::Task ShowUnpackScreen(bool first_pass);
  // Resumes an interrupted unpack of this very package, else clears the data and temporary
  // folders; withdraws the stored version either way.
  engine::Task PrepareDataFolder();
  engine::Task ResumesInterruptedUnpack(bool& resume);
  engine::Task CopyConfigFileRoutine();
  engine::Task UnpackByFileListRoutine();
  engine::Task UnpackFromArchivePartsRoutine(std::vector<std::string> parts);
  void PublishNameMaps();
  // Saves the stored settings; a failure fails the start-up naming the file and the reason.
  bool SaveSettings(engine::Settings& settings);
  void EndOfStartup();
  void FinishStartup();
  // Logs the error, marks the start-up failed and tells the application.
  void Fail(const std::string& message);
  // The reference of a scene setting; a missing one fails the start-up naming the field.
  template <class T>
  T* Required(const engine::Handle<T>& handle, const char* field);
  bool CheckReferences();

  std::string name_map_file_;
  PackagedConfig config_;
  std::string config_text_;  // the configuration as read
  FileListUnpack unpack_;
  ArchivePartsUnpack archive_unpack_;
  Phase phase_ = Phase::Waiting;
};

// Describes Main in the class table: its scene settings are saved with the scene.
void DescribeMain(engine::ClassTable& table);

}  // namespace AppFramework
