#pragma once
// Built-in text resources: texts and byte blobs shipped inside the application, looked up by
// their path without the file extension ("lua/Main.lua" for the file lua/Main.lua.bytes,
// "pb/Item" for pb/Item.bytes, "files.txt" for files.txt.bytes), like the common engine's
// text assets in its resources folders.
//
// Two sources, searched in this order:
//   1. entries registered in memory (tests, the runner);
//   2. the resources folder (the runner passes one): the lookup "a/b" reads the file in
//      <folder>/a whose name without its last extension is "b"; when several match, the
//      first by name wins. A file without an extension matches its own name.
// Load returns nothing when the resource is missing and an empty text for an empty one.
// Paths use "/" and are relative; a path that is absolute, holds "..", ".", a backslash,
// a NUL or an empty segment is never looked up (it is missing), so no lookup leaves the
// folder. Links inside the folder are not followed.
//
// Process-wide and thread-safe.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TextResources {
 public:
  static void Register(std::string_view path, std::string bytes);
  static void Unregister(std::string_view path);
  // Sets the resources folder; an empty path means none.
  static void SetFolder(std::filesystem::path folder);
  static std::filesystem::path Folder();
  // Removes every registered entry and the folder.
  static void Clear();

  static std::optional<std::string> Load(std::string_view path);
  static bool Exists(std::string_view path) { return Load(path).has_value(); }
};

}  // namespace engine
