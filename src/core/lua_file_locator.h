#pragma once
// LuaFileLocator: how the host finds and reads the game's Lua scripts.
//
// Every script the Lua state loads goes through the current locator (luart::ScriptLocator):
// LuaManager::DoFile, and the runtime's loaders for `require`, `dofile` and `loadfile`. This
// locator adds to the runtime's plain one:
//   - search patterns by the application constants: LuaState::AddSearchPath(folder) asks
//     MakePattern, which appends "?.lua" in development mode (AppConst::DebugMode), "?" when
//     the game files were unpacked under stored names (AppConst::path2md5_Map present), and
//     "?.lua.bytes" otherwise;
//   - the name map: with path2md5_Map present, FindFile looks the script up under the key
//     AppConst::LuaPath + "/" + name + ".lua.bytes" ("lua/ui/Login.lua.bytes" for "ui/Login";
//     folders keep their "/") and tries the stored name it finds in each pattern. A key the
//     map does not hold is an error (std::out_of_range), and so is a stored name that is not a
//     safe relative path (UnsafePathError, safe_path.h): the map describes every script that
//     was unpacked, so a miss means a broken package, not a script to look for elsewhere;
//   - the built-in text resources: ReadFile falls back to the text resource "lua/" + name +
//     ".lua" (engine::TextResources) when no file is found.
// FindFile, FindFileError and Dispose otherwise behave as the runtime's (locator.h): names
// may end in ".lua" or not; absolute names are taken as they are; FindFileError lists every
// pattern as "\n\tno file '<pattern>'" with the name in place of "?", without the name map.
//
// Constructing a locator makes it current; LuaState::Dispose disposes the current one (its
// patterns are emptied and none is current). Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "platform/lua/locator.h"

namespace AppFramework {

class LuaFileLocator : public luart::ScriptLocator {
 public:
  LuaFileLocator() = default;

  // The current locator; when none is current, a plain LuaFileLocator is made current.
  static luart::ScriptLocator& Instance();

  std::string MakePattern(std::string_view folder) override;
  std::optional<std::string> FindFile(std::string_view name) override;
  std::optional<std::string> ReadFile(std::string_view name) override;
};

// The locator the Lua host creates when it wakes (LuaManager); reads as LuaFileLocator does.
class LuaLoader : public LuaFileLocator {
 public:
  LuaLoader() = default;
  std::optional<std::string> ReadFile(std::string_view name) override;
};

}  // namespace AppFramework
