/*
 * Turns a script name into a file path, or into bytes, for the Lua runtime. MakePattern shapes the
 * search patterns, FindFile tries the name in each of them, and ReadFile loads what FindFile
 * returns or falls back to the built-in text resources. AppConst is read on each call, so its
 * values must be settled before patterns are added and scripts requested.
 */
#include "core/lua_file_locator.h"

#include <memory>
#include <stdexcept>

#include "base/app_const.h"
#include "base/safe_path.h"
#include "platform/engine/base/text_resources.h"

namespace AppFramework {
namespace {

// The locator Instance() makes when none is current.
std::unique_ptr<LuaFileLocator>& Fallback() {
  static std::unique_ptr<LuaFileLocator> fallback;
  return fallback;
}

}  // namespace

luart::ScriptLocator& LuaFileLocator::Instance() {
  if (luart::ScriptLocator* current = luart::ScriptLocator::Current()) return *current;
  // Destroying the old fallback first means its destructor cannot run after the new locator has
  // made itself current.
  Fallback().reset();  // an earlier fallback that is no longer current
  Fallback() = std::make_unique<LuaFileLocator>();
  return *Fallback();
}

// No separator is inserted here: "a/" becomes "a/?.lua.bytes" in the packaged case.
std::string LuaFileLocator::MakePattern(std::string_view folder) {
  std::string pattern(folder);
  if (AppConst::DebugMode) pattern += "?.lua";
  else if (AppConst::path2md5_Map) pattern += "?";
  else pattern += "?.lua.bytes";
  return pattern;
}

std::optional<std::string> LuaFileLocator::FindFile(std::string_view name) {
  // An empty name yields an empty path, not nullopt, which is why ReadFile tests for both.
  if (name.empty()) return std::string();
  // An absolute path is returned without checking that the file exists.
  if (IsAbsolutePath(name)) return EndsWithLua(name) ? std::string(name) : std::string(name) + ".lua";
  if (EndsWithLua(name)) name.remove_suffix(4);
  std::string file(name);
  if (const auto& map = AppConst::path2md5_Map) {
    const std::string key = AppConst::LuaPath + "/" + file + ".lua.bytes";
    const auto it = map->find(key);
    if (it == map->end()) throw std::out_of_range("the name map has no entry for '" + key + "'");
    std::string reason;
    if (!IsSafeRelativePath(it->second, &reason)) throw UnsafePathError(it->second, reason);
    file = it->second;
  }
  for (const auto& pattern : search_paths_) {
    std::string path = Substitute(pattern, file);
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> LuaFileLocator::ReadFile(std::string_view name) {
  const std::optional<std::string> path = FindFile(name);
  if (path && !path->empty()) {
    if (std::optional<std::string> bytes = ReadWholeFile(*path)) return bytes;
  }
  // Reached also when a found file could not be read. The resource uses the requested name, not
  // the stored one; a name map error has already left through FindFile.
  std::string resource = "lua/" + std::string(name);
  if (!EndsWithLua(name)) resource += ".lua";
  return engine::TextResources::Load(resource);
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view name) { return LuaFileLocator::ReadFile(name); }

}  // namespace AppFramework
