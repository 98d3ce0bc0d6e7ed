#pragma once
// The simulated device the engine runs on: platform identity, folders, network reachability,
// and the device services the host calls (vibration, full-screen movies, asset unloading),
// which are recorded so that tests can check them.
//
// Every folder is absolute and lies under the device root folder; the host never writes
// outside it. Folders are reported without a trailing slash.
//
// Two factories make the identities the runner and the tests use:
//   - MakeAndroidPhone(root, id): persistentDataPath <root>/data/data/<id>/files, dataPath
//     (the installed package, a zip with assets/ inside) <root>/data/app/<id>/base.apk,
//     settings in <root>/data/data/<id>/shared_prefs;
//   - MakeOSXEditor(root): dataPath <root>/Users/dev/proj/Assets (the project's asset folder),
//     persistentDataPath <root>/Users/dev/Library/ApplicationSupport/<id>,
//     settings in <root>/Users/dev/Library/Preferences/<id>.
// Make(root, identity) makes any identity: the two above, an iPhone (folders under
// <root>/var), or a desktop player (WindowsPlayer, LinuxPlayer: folders under <root>/app);
// Device(Config) takes every fact as given, unchecked (tests use it for exact folder strings).
//
// The current device: whoever creates the device (a test, the runner) installs it with
// SetCurrent or a Device::Scope. Current() throws std::logic_error when none is installed: a
// forgotten set-up fails at once and loudly instead of quietly writing somewhere else.
// Install and replace the device on the main thread while nothing else uses it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"

namespace engine {

class Settings;

enum class RuntimePlatform {
  AndroidPlayer,
  IPhonePlayer,
  OSXEditor,
  WindowsPlayer,
  LinuxPlayer,
};

// "AndroidPlayer", "IPhonePlayer", "OSXEditor", "WindowsPlayer", "LinuxPlayer".
const char* RuntimePlatformName(RuntimePlatform platform);

enum class NetworkReachability {
  NotReachable,
  ViaCarrierDataNetwork,
  ViaLocalAreaNetwork,
};

struct MovieCall {
  std::string path;
  std::optional<Color> background;  // set when the caller passed one
};

class Device {
 public:
  struct Config {
    RuntimePlatform platform = RuntimePlatform::AndroidPlayer;
    bool is_mobile = true;
    bool is_console = false;
    std::filesystem::path root;            // absolute; made absolute if relative
    std::string persistent_data_path;      // absolute, no trailing slash
    std::string data_path;                 // absolute, no trailing slash
    std::filesystem::path settings_folder; // where the stored settings live
    std::string identifier = "com.example.game";
    NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
  };

  explicit Device(Config config);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  static std::shared_ptr<Device> MakeAndroidPhone(const std::filesystem::path& root,
                                                  const std::string& identifier = "com.example.game");
  static std::shared_ptr<Device> MakeOSXEditor(const std::filesystem::path& root,
                                               const std::string& identifier = "com.example.game");
  static std::shared_ptr<Device> Make(const std::filesystem::path& root, RuntimePlatform platform,
                                      const std::string& identifier = "com.example.game");

  // ---- the current device
  static Device& Current();  // throws std::logic_error when none is installed
  static bool HasCurrent();
  // Installs `device` (may be null to uninstall) and returns the one it replaces.
  static std::shared_ptr<Device> SetCurrent(std::shared_ptr<Device> device);

  // Installs a device for the lifetime of the scope and restores the previous one after.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<Device> device);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Device& device() const { return *device_; }

   private:
    std::shared_ptr<Device> device_;
    std::shared_ptr<Device> previous_;
  };

  // ---- identity and folders
  RuntimePlatform platform() const { return config_.platform; }
  bool isMobilePlatform() const { return config_.is_mobile; }
  bool isConsolePlatform() const { return config_.is_console; }
  const std::filesystem::path& root() const { return config_.root; }
  const std::string& persistentDataPath() const { return config_.persistent_data_path; }
  // The application's data folder as the engine reports it; on Android the installed package.
  const std::string& dataPath() const { return config_.data_path; }
  const std::string& identifier() const { return config_.identifier; }
  const std::filesystem::path& settingsFolder() const { return config_.settings_folder; }

  // The device's stored settings (created on first use from the settings folder).
  Settings& settings();

  // ---- network
  NetworkReachability internetReachability() const;
  void set_internetReachability(NetworkReachability reachability);

  // ---- services, recorded for tests (thread-safe)
  void Vibrate();
  int vibrationCount() const;

  // Plays a movie full-screen; returns the player's success flag, which tests choose
  // (set_movie_result, true by default).
  bool PlayFullScreenMovie(const std::string& path, std::optional<Color> background = std::nullopt);
  std::vector<MovieCall> movieCalls() const;
  void set_movie_result(bool ok);

  // Asks the engine to unload the assets nothing references any more (the unload itself
  // happens in the background; this device only counts the requests).
  void UnloadUnusedAssets();
  int unloadUnusedAssetsCount() const;

 private:
  Config config_;
  mutable std::mutex mutex_;
  NetworkReachability reachability_;
  int vibrations_ = 0;
  std::vector<MovieCall> movies_;
  bool movie_result_ = true;
  int unload_requests_ = 0;
  std::unique_ptr<Settings> settings_;
};

}  // namespace engine
