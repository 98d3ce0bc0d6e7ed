#pragma once
// Installing an application package on the simulated device, as the system's installer would.
#include <filesystem>

namespace engine {
class Device;
}

namespace gamehost {

// On Android the package file itself is the installed application (the device's data path);
// on the other identities its assets/ folder is unpacked into the packaged-content folder
// (data path + "/StreamingAssets"). Entries with unsafe names are refused. Throws
// std::runtime_error naming the package on failure.
void InstallPackage(const engine::Device& device, const std::filesystem::path& package);

}  // namespace gamehost
