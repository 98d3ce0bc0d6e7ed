#include "install.h"

#include <stdexcept>

#include "base/app_const.h"
#include "base/file_util.h"
#include "base/safe_path.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/files/package_archive.h"
#include "resources/util.h"

namespace fs = std::filesystem;

namespace gamehost {

void InstallPackage(const engine::Device& device, const fs::path& package) {
  const fs::path installed = device.dataPath();
  if (device.platform() == engine::RuntimePlatform::AndroidPlayer) {
    // As the system's installer, a file that is no readable package is refused before it
    // replaces the installed one.
    std::string why;
    if (!engine::PackageArchive::TryOpen(package, &why)) throw std::runtime_error(why);
    fs::create_directories(installed.parent_path());
    // An install that was killed part-way left its temporary copy beside the package.
    AppFramework::RemoveStaleTempFiles(installed.parent_path().string(), false);
    // Copied by the kernel where it can, in blocks otherwise: memory does not grow with the
    // package.
    AppFramework::CopyFileAtomic(package.string(), installed.string());
    engine::Log::Info("installed " + package.string() + " as " + installed.string());
    return;
  }
  engine::PackageArchive archive(package.string());
  // Two entries of one name: which one is the game's file cannot be told.
  if (const auto& repeated = archive.RepeatedNames(); !repeated.empty()) {
    throw std::runtime_error(package.string() + ": the package holds more than one entry named '" + repeated.front() +
                             "'");
  }
  // Where this identity reads its packaged content ("Raw" on iOS, "StreamingAssets" else).
  if (&engine::Device::Current() != &device) throw std::logic_error("InstallPackage: the device is not the current one");
  std::string content_folder = AppFramework::Util::AppContentPath();
  if (!content_folder.empty() && content_folder.back() == '/') content_folder.pop_back();
  const fs::path content = content_folder;
  AppFramework::RemoveAllWithin(device.root(), content);
  fs::create_directories(content);
  const std::string prefix = "assets/";
  size_t count = 0;
  for (const std::string& name : archive.List(prefix)) {
    std::string relative = name.substr(prefix.size());
    if (relative.empty() || relative.back() == '/') continue;
    fs::path target = AppFramework::ConfinedPath(content, relative);
    fs::create_directories(target.parent_path());
    // Streamed into place block by block.
    AppFramework::AtomicFile file(target.string(), AppFramework::FileSync::None);
    if (!archive.ReadBlocks(name, [&](std::span<uint8_t> block) { file.Write(block); })) continue;
    file.Commit();
    ++count;
  }
  engine::Log::Info("installed " + std::to_string(count) + " packaged files of " + package.string() + " into " +
                    content.string());
}

}  // namespace gamehost
