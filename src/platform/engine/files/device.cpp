/*
 * Builds simulated devices, holds the one currently installed and records the service calls made
 * on it. Make derives a platform's folders from one root, and the named factories forward to it.
 * The installed device sits in a process-wide slot with its own mutex, which SetCurrent and Scope
 * change, while each device guards its changing state with a second mutex. The configuration is
 * fixed after construction, so its getters take no lock.
 */
#include "platform/engine/files/device.h"

#include <stdexcept>

#include "platform/engine/files/settings.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The mutex guards the pointer alone, not the device behind it.
struct CurrentSlot {
  std::mutex mutex;
  std::shared_ptr<Device> device;
};

CurrentSlot& current_slot() {
  static CurrentSlot* slot = new CurrentSlot;  // never destroyed: may be read during exit
  return *slot;
}

fs::path AbsoluteRoot(const fs::path& root) {
  // A relative root is resolved against the working directory at this moment. Normalising works on
  // the text alone, so symbolic links are not followed.
  fs::path p = fs::absolute(root).lexically_normal();
  // "/x/y/" normalises to "/x/y/" (empty last part); drop it so joins give single slashes.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::string Str(const fs::path& p) { return p.lexically_normal().string(); }

}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::AndroidPlayer: return "AndroidPlayer";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::OSXEditor: return "OSXEditor";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
  }
  // Reached only with a value outside the enumerators, for instance one cast from an integer.
  return "LinuxPlayer";
}

// reachability_ reads config_, not the moved-from parameter, and relies on config_ being declared
// first. It is a separate copy, so later changes to it leave the configuration as it was.
Device::Device(Config config) : config_(std::move(config)), reachability_(config_.reachability) {
  config_.root = AbsoluteRoot(config_.root);
}

// Defined here because destroying the unique_ptr needs the complete Settings type, which the
// header only forward-declares.
Device::~Device() = default;

std::shared_ptr<Device> Device::Make(const fs::path& root_in, RuntimePlatform platform,
                                     const std::string& identifier) {
  // The root must be absolute before the folders are derived, as the constructor fixes the root
  // alone and takes the other paths as they are.
  const fs::path root = AbsoluteRoot(root_in);
  Config c;
  c.platform = platform;
  c.root = root;
  c.identifier = identifier;
  switch (platform) {
    case RuntimePlatform::AndroidPlayer:
      c.is_mobile = true;
      // With root "/tmp/d" and identifier "com.example.game" this gives
      // "/tmp/d/data/data/com.example.game/files".
      c.persistent_data_path = Str(root / "data/data" / identifier / "files");
      c.data_path = Str(root / "data/app" / identifier / "base.apk");
      c.settings_folder = root / "data/data" / identifier / "shared_prefs";
      break;
    case RuntimePlatform::IPhonePlayer:
      c.is_mobile = true;
      c.persistent_data_path = Str(root / "var/mobile/Containers/Data/Application" / identifier / "Documents");
      c.data_path = Str(root / "var/containers/Bundle/Application" / identifier / "game.app/Data");
      c.settings_folder = root / "var/mobile/Containers/Data/Application" / identifier / "Library/Preferences";
      break;
    case RuntimePlatform::OSXEditor:
      c.is_mobile = false;
      c.persistent_data_path = Str(root / "Users/dev/Library/ApplicationSupport" / identifier);
      c.data_path = Str(root / "Users/dev/proj/Assets");
      c.settings_folder = root / "Users/dev/Library/Preferences" / identifier;
      break;
    // Both desktop players share one layout, so with the same root and identifier they use the
    // same folders.
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::LinuxPlayer:
      c.is_mobile = false;
      c.persistent_data_path = Str(root / "app/persistent" / identifier);
      c.data_path = Str(root / "app/game_Data");
      c.settings_folder = root / "app/prefs" / identifier;
      break;
  }
  return std::make_shared<Device>(std::move(c));
}

std::shared_ptr<Device> Device::MakeAndroidPhone(const fs::path& root, const std::string& identifier) {
  return Make(root, RuntimePlatform::AndroidPlayer, identifier);
}

std::shared_ptr<Device> Device::MakeOSXEditor(const fs::path& root, const std::string& identifier) {
  return Make(root, RuntimePlatform::OSXEditor, identifier);
}

// The lock covers the lookup only. The returned reference does not own the device, so the device
// must stay installed, or be owned elsewhere, while the reference is in use.
Device& Device::Current() {
  std::lock_guard lock(current_slot().mutex);
  if (!current_slot().device) {
    throw std::logic_error(
        "engine::Device::Current(): no device is installed (create one, e.g. "
        "Device::MakeAndroidPhone(root), and install it with Device::SetCurrent or Device::Scope)");
  }
  return *current_slot().device;
}

bool Device::HasCurrent() {
  std::lock_guard lock(current_slot().mutex);
  return current_slot().device != nullptr;
}

std::shared_ptr<Device> Device::SetCurrent(std::shared_ptr<Device> device) {
  std::lock_guard lock(current_slot().mutex);
  // After the swap the parameter holds the replaced device. Returning it means that its
  // destructor, if this was the last owner, runs in the caller after the lock is released.
  std::swap(current_slot().device, device);
  return device;
}

// device_ is declared before previous_, so it is already set when SetCurrent receives a copy. The
// scope remains an owner even if someone else replaces the current device.
Device::Scope::Scope(std::shared_ptr<Device> device)
    : device_(std::move(device)), previous_(SetCurrent(device_)) {}

// Puts back the earlier device whatever is installed by now, so nested scopes must end in the
// reverse order of their creation.
Device::Scope::~Scope() { SetCurrent(std::move(previous_)); }

Settings& Device::settings() {
  std::lock_guard lock(mutex_);
  // Creation happens under the lock, so simultaneous first calls share one Settings object. The
  // reference stays valid as long as the device lives.
  if (!settings_) settings_ = std::make_unique<Settings>(config_.settings_folder);
  return *settings_;
}

NetworkReachability Device::internetReachability() const {
  std::lock_guard lock(mutex_);
  return reachability_;
}

void Device::set_internetReachability(NetworkReachability reachability) {
  std::lock_guard lock(mutex_);
  reachability_ = reachability;
}

void Device::Vibrate() {
  std::lock_guard lock(mutex_);
  ++vibrations_;
}

int Device::vibrationCount() const {
  std::lock_guard lock(mutex_);
  return vibrations_;
}

bool Device::PlayFullScreenMovie(const std::string& path, std::optional<Color> background) {
  std::lock_guard lock(mutex_);
  // The call is recorded whichever result is reported, so failed playbacks appear in movieCalls()
  // too.
  movies_.push_back(MovieCall{path, background});
  return movie_result_;
}

std::vector<MovieCall> Device::movieCalls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock; the caller can go through it while further movies are
  // being recorded.
  return movies_;
}

void Device::set_movie_result(bool ok) {
  std::lock_guard lock(mutex_);
  movie_result_ = ok;
}

void Device::UnloadUnusedAssets() {
  std::lock_guard lock(mutex_);
  ++unload_requests_;
}

int Device::unloadUnusedAssetsCount() const {
  std::lock_guard lock(mutex_);
  return unload_requests_;
}

}  // namespace engine
