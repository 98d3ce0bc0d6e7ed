#pragma once
// Installing an application package on the simulated device, as the system's installer would.
#include <filesystem>

namespace engine {
class Device;
}

namespace gamehost {

// On Android the package file itself is the installed application (the device's data path);
// on the other identities its assets/ folder is unpacked into the packaged-content folder
// where the identity reads it (Util::AppContentPath: data path + "/Raw" on iOS, data path +
// "/StreamingAssets" elsewhere). Entries with unsafe names are refused. Temporary copies an
// interrupted install left are removed. `device` must be the current device. Throws
// std::runtime_error naming the package on failure.
void InstallPackage(const engine::Device& device, const std::filesystem::path& package);

}  // namespace gamehost
