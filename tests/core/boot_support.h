#pragma once
// Shared set-up of the boot tests: a simulated device under a fresh temporary folder, a
// package built with the package builder and installed on it, the boot scene built from a
// small scene description, and "processes" that can be restarted on the same device folder.
//
// Layout of the scratch folder:
//   <scratch>/device   the device root (everything the host may touch lies below it)
//   <scratch>/pkg      where the test's packages are built (outside the device)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/boot.h"
#include "package_builder/package_builder.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"

namespace boot_test {

namespace fs = std::filesystem;
using AppFramework::tools::Bytes;
using AppFramework::tools::GameFile;
using AppFramework::tools::PackageContents;
using AppFramework::tools::PackageInput;

std::string Text(const Bytes& bytes);
Bytes ToBytes(std::string_view text);
std::string ReadText(const fs::path& path);
void WriteText(const fs::path& path, std::string_view text);

// Every file below `folder` (relative path -> content; folders as "<dir>"), leaving out
// the paths that start with one of `skip` (relative to `folder`).
std::map<std::string, std::string> Tree(const fs::path& folder, const std::vector<std::string>& skip = {});

// The script run at the end of start-up: it records that it ran in the global `main_ran`.
inline constexpr const char* kMainScript = "main_ran = (main_ran or 0) + 1\n";

// A package with the script "Main" and `count` data files "data/fNNN.txt".
PackageInput MakeInput(int main_version, int count = 3);

// The boot scene: a renderer, the binder, "GameManager" and the boot object "Boot" with
// GameBegin (DebugMode false) and Main, whose references point at its children.
nlohmann::json BootScene();

class BootTest : public ::testing::Test {
 protected:
  explicit BootTest(engine::RuntimePlatform platform = engine::RuntimePlatform::AndroidPlayer);
  ~BootTest() override;

  void SetUp() override;
  void TearDown() override;

  // The copies' file operations complete one batch a frame (FileIo::set_completion_budget(0))
  // unless a test sets this before SetUp: the frame-by-frame checks see the copies advance.
  double completion_budget_ = 0;
  // A new engine, made current, with that completion budget.
  void StartEngine();

  bool android() const { return platform_ == engine::RuntimePlatform::AndroidPlayer; }

  // Builds the package into <scratch>/pkg and installs it as the device's installer would:
  // on Android the archive is the installed package; elsewhere its assets/ are unpacked into
  // the packaged-content folder (an entry whose name leaves that folder is written where it
  // points, if that is still below the device root, so hostile packages are laid out as a
  // careless installer would).
  PackageContents Install(const PackageInput& pkg);

  // Builds the boot scene (after `edit` changed its description) in the running engine.
  AppFramework::Main* LoadBoot(const std::function<void(nlohmann::json&)>& edit = {});
  // Steps frames until Main is gone or the application failed, at most `max_frames`;
  // returns the number of frames run.
  int RunBoot(int max_frames = 600);
  void Step(int frames = 1);

  // Ends the process (engine, device object) and starts a new one on the same device root:
  // process-wide state back to its start values, settings read again from disk.
  void Restart();
  // A new engine in the same process (a second boot component of the process).
  void NewEngine();

  AppFramework::Main* main_component() const { return main_.get(); }
  engine::Device& device() const { return *device_; }
  engine::Engine& engine() const { return *engine_; }

  // Folders of the current device (with their trailing "/").
  fs::path DataPath() const;
  fs::path ConfigPath() const;
  // The data folder's files, without the unpacker's bookkeeping files.
  std::map<std::string, std::string> GameFiles() const;
  // What an unpack of the installed package `contents` that was interrupted leaves behind:
  // the configuration copy, the name-map copy, the unmasked packed list and "files.txt", and
  // `pending` as "needunzipfile.txt".
  void LeaveInterruptedUnpack(const PackageContents& contents, const std::string& pending);
  std::optional<int> StoredVersion() const;
  void StoreVersion(int version);
  // Temporary files of atomic writes left anywhere below the device root.
  std::vector<std::string> LeftoverTempFiles() const;
  // Whether the script "Main" ran in the current Lua state.
  bool MainRan() const;

  engine::RuntimePlatform platform_;
  fs::path scratch_;
  fs::path root_;
  fs::path package_;
  std::shared_ptr<engine::Device> device_;
  std::unique_ptr<engine::Device::Scope> scope_;
  std::unique_ptr<engine::Engine> engine_;
  engine::Handle<AppFramework::Main> main_;
  engine::LogCapture log_;
};

// The same fixture on either identity.
class BootOnPlatform : public BootTest, public ::testing::WithParamInterface<engine::RuntimePlatform> {
 protected:
  BootOnPlatform() : BootTest(GetParam()) {}
};

std::string PlatformName(const ::testing::TestParamInfo<engine::RuntimePlatform>& info);

}  // namespace boot_test
