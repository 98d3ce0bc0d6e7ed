#pragma once
// Main: the boot component. It copies the start-up settings into AppConst, checks the
// packaged version, unpacks the packaged game files into the data folder when the version
// changed (resuming an interrupted unpack), and at the end of start-up removes its own object,
// installs the managers on "GameManager" (GameBegin::Init) and starts the scripts
// (GameManager::OnResourceInited).
//
// Reading the package: on Android the packaged-content folder is a "jar:file://" address into
// the installed package, read through web requests; elsewhere it is a plain folder.
//
// Safety of what the package names: every path of the file list and every stored name of the
// name map is confined (core/safe_path.h) before anything is read or written with it; one
// unsafe entry refuses the whole package before any file is copied. Bookkeeping files and
// copied files are written to a temporary file and renamed, so a kill at any moment leaves
// either the old or the new file whole; the data folder is synced once before the version is
// stored, so a completed unpack is also durable.
//
// Failures that stop the start-up (a missing or broken configuration, a broken package, a
// copy that failed) write one error line, leave the boot screen as it is and report a fatal
// error to the application (engine::Application::Fail), which makes the runner exit non-zero.
// An unpack that failed part-way keeps "needunzipfile.txt", so the next start resumes.
//
// Resumption: "needunzipfile.txt" is resumed only when the configuration copy in the
// configuration folder carries the packaged version (the interrupted unpack was one of this
// very package); otherwise the data folder is cleared and the unpack starts afresh.
//
// Copies: a listed file that is not in the package is skipped with a warning naming it; a
// copy that cannot read its packaged file (a damaged entry) or write its target gives its
// slot back, logs an error naming the file and stays pending, and the unpack then ends as
// failed once the other copies are done. On Android a failed fetch of the configuration copy
// is logged and tried again, one attempt a frame, until one succeeds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/app_const.h"
#include "base/file_lists.h"
#include "platform/engine/component.h"
#include "platform/engine/task.h"
#include "platform/engine/ui.h"

namespace engine {
class ComponentRegistry;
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
  static constexpr int kCopySlots = 50;
  // Restores the process-start values (tests).
  static void ResetProcessState();

  // ---- views for tests and the runner
  enum class Phase { Waiting, Checking, Unpacking, Finished, Failed };
  Phase phase() const { return phase_; }
  const PendingFiles& pendingFiles() const { return pendingFiles_; }
  int freeCopySlots() const { return freeCopySlots_; }
  const std::string& nameMapFile() const { return nameMapFile_; }
  bool useXor() const { return useXor_; }
  // Fill amount last shown on the loading bar, and the number of entries the unpack read.
  float progress() const { return progress_; }
  size_t needUnzipCount() const { return need_unzip_count_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task CheckMainVersionRoutine();
  engine::Task CopyConfigFileRoutine();
  engine::Task UnpackByFileListRoutine();
  engine::Task CopyPackedFileRoutine(std::string path);
  void SavePendingList();
  void PublishNameMaps();
  void EndOfStartup();
  void FinishStartup();
  // Logs the error, marks the start-up failed and tells the application.
  void Fail(const std::string& message);
  // The reference of a scene setting; a missing one fails the start-up naming the field.
  template <class T>
  T* Required(const engine::Handle<T>& handle, const char* field);
  bool CheckReferences();

  PendingFiles pendingFiles_;
  bool useXor_ = false;
  bool savePendingOnDestroy_ = false;
  std::string nameMapFile_;
  int freeCopySlots_ = kCopySlots;
  int copies_running_ = 0;
  int copies_failed_ = 0;
  size_t need_unzip_count_ = 0;
  float progress_ = 0;
  Phase phase_ = Phase::Waiting;
};

// Registers Main and GameBegin (and the boot scene's other system components) with the
// scene-file registry.
void RegisterBootComponents(engine::ComponentRegistry& registry);

}  // namespace AppFramework
