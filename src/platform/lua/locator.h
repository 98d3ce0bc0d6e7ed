#pragma once
// ScriptLocator: turns script names into script bytes for the Lua states.
//
// Every script a state loads goes through the current locator: LuaState::DoFile, and the
// loaders the runtime installs for `require`, `dofile` and `loadfile`. The runtime's own base
// script is embedded and never goes through it.
//
// The locator keeps an ordered list of search patterns; each is a folder followed by a file
// pattern holding "?" where the script name goes ("/data/lua/?.lua"). Constructing a locator
// makes it current; destroying the current one leaves none. The host derives its own locator
// (name maps, built-in resources) and overrides the virtual hooks:
//   MakePattern(folder)  folder (absolute, "/"-separated, ending in "/") -> search pattern;
//                        the base appends "?.lua".
//   FindFile(name)       the file to read, "" for the empty name, nothing when not found;
//                        the base: an absolute name is taken as is (".lua" appended when
//                        missing); otherwise a trailing ".lua" is dropped and each pattern is
//                        tried in order with "?" replaced by the name.
//   ReadFile(name)       the script's bytes or nothing; the base reads FindFile's file.
//   FindFileError(name)  the "no file" lines for a miss: "\n\tno file '<pattern>'" per
//                        pattern, "?" replaced by the name (trailing ".lua" dropped); an
//                        absolute name is returned as is.
//   Dispose()            when some locator is current: none is current any more and this
//                        locator's patterns are emptied. LuaState::Dispose calls it on the
//                        current locator.
// Main thread only, like the Lua states.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace luart {

class ScriptLocator {
 public:
  ScriptLocator();
  virtual ~ScriptLocator();
  ScriptLocator(const ScriptLocator&) = delete;
  ScriptLocator& operator=(const ScriptLocator&) = delete;

  // The current locator, or null.
  static ScriptLocator* Current();
  // The current locator; when there is none, a plain ScriptLocator (owned by the runtime)
  // is created and becomes current.
  static ScriptLocator& Instance();

  // Adds the pattern unless an equal one is present (exact comparison): at the front when
  // `front`, else at the end. True when added.
  bool AddSearchPath(std::string pattern, bool front);
  // Removes the first equal pattern; true when one was present.
  bool RemoveSearchPath(std::string_view pattern);
  const std::vector<std::string>& search_paths() const { return search_paths_; }

  virtual std::string MakePattern(std::string_view folder);
  virtual std::optional<std::string> FindFile(std::string_view name);
  virtual std::optional<std::string> ReadFile(std::string_view name);
  virtual std::string FindFileError(std::string_view name);
  virtual void Dispose();

  // Helpers for derived locators.
  // "/x", "\\x" and drive paths "c:/x", "c:\\x".
  static bool IsAbsolutePath(std::string_view path);
  static bool EndsWithLua(std::string_view name);
  // Every "?" of pattern replaced by name.
  static std::string Substitute(std::string_view pattern, std::string_view name);
  static bool FileExists(const std::string& path);
  static std::optional<std::string> ReadWholeFile(const std::string& path);

 protected:
  std::vector<std::string> search_paths_;
};

}  // namespace luart
