#pragma once
// AppConst: the host's process-wide settings: switches, folder and file names, the key of
// the protocol-buffer data files and the maps between packaged paths and stored file names.
//
// Static members only, read and written by the host and by scripts. Their defaults are set
// when the program starts (before main; do not read them from other static initialisers) and
// ResetToDefaults() sets them again (tests). The boot component overwrites DebugMode,
// IsOpenUpdate, ConfName and the three Debug*Dir folders on the first start of the process;
// the unpacker publishes the two name maps at the end of start-up.
//
// "None" is std::nullopt for texts and a null pointer for the maps. A published map is
// shared, not copied: path2md5_Map may be the very map the unpacker built. Readers treat a
// null map as "names are not mapped": a file's stored name is then its packaged path.
//
// Main-thread use, like every other piece of host state.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace AppFramework {

class AppConst {
 public:
  using NameMap = std::unordered_map<std::string, std::string>;
  using NameMapPtr = std::shared_ptr<NameMap>;

  // The default XOR key of the protocol-buffer data files and the name-map file; the package
  // builder must use the same key. Never log it.
  static constexpr const char* kDefaultPbxorKey = "qmzkwf";
  // Resource bundles are ".ab" files stored with the ".bytes" suffix.
  static constexpr const char* kDefaultExtName = ".ab.bytes";

  // In declaration (and registration) order.
  static inline bool DebugMode = true;
  static inline bool IsOpenUpdate = false;
  static inline bool LuaByteCode = false;
  static inline std::string PbxorKey = kDefaultPbxorKey;
  static inline std::string AppName = "AppFramework";
  static inline std::string ExtName = kDefaultExtName;
  static inline std::string AssetDir = "StreamingAssets";
  static inline std::string Dependence_file = "StreamingAssets.bytes";
  static inline std::string LuaTempDir = "Lua/";
  static inline NameMapPtr path2md5_Map;
  static inline NameMapPtr md52path_Map;
  static inline std::string ConfName = "config.json";
  static inline std::string LuaPath = "lua";
  static inline std::string PbPath = "pb";
  static inline std::string ResPath = "res";
  static inline std::optional<std::string> DebugLuaDir;
  static inline std::optional<std::string> DebugPbDir;
  static inline std::optional<std::string> DebugResDir;
  static inline std::optional<std::string> agent_name;

  // The engine's application data path + "/" + AppName (read-only; follows AppName).
  // Needs the current device (engine::Device::Current()).
  static std::string FrameworkRoot();

  static void ResetToDefaults();
};

}  // namespace AppFramework
