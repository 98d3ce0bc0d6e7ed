#pragma once
// The engine's stored key-value settings (integers, floats and texts), kept in one JSON file
// in a folder of the device ("settings.json").
//
// - Values live in memory; Save() writes them all. A Settings object whose values changed
//   since the last save also saves when it is destroyed (the engine saves on quit), logging
//   instead of throwing if that fails.
// - Saving is atomic: the values go to a temporary file in the same folder, which is flushed
//   to disk (fsync) and then renamed over the settings file, and the folder is synced. A kill
//   or a failure at any moment leaves either the old file or the new one, never a mix.
//   Leftover temporary files of an interrupted save are ignored and removed on load.
// - A file that cannot be read as settings is logged as an error naming the file; the
//   settings start empty, the file is kept as it is until the next save, and a copy is kept
//   as <file>.corrupt.
// - A key holds one value of one kind; setting another kind replaces it. Getting a key that is
//   absent or holds another kind gives the default.
// - Texts are byte strings; texts that are not UTF-8 are stored losslessly (hex-encoded).
//
// Thread-safe. The device's settings are Device::Current().settings() (device.h); a new
// Settings object on the same folder reads back what an earlier one saved.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
 public:
  static constexpr const char* kFileName = "settings.json";

  explicit Settings(std::filesystem::path folder);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;

  // Keys must be UTF-8 (std::invalid_argument otherwise).
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);

  // Writes every value to the settings file (see above). Throws std::runtime_error naming the
  // file when the write fails; the old file then stays as it was.
  void Save();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / kFileName; }

  // Test seam: called during Save() after the temporary file is written and synced, just
  // before the rename. A hook that throws makes the save fail at that point.
  void set_before_rename_hook(std::function<void(const std::filesystem::path& temp)> hook);

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();
  void SaveLocked();

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  std::function<void(const std::filesystem::path&)> before_rename_;
};

}  // namespace engine
