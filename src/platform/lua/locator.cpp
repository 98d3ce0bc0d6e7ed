/*
 * Resolves script names to files through an ordered pattern list and reads their bytes. A single
 * global pointer holds the current locator: construction sets it, while Dispose and the current
 * locator's destruction clear it. ReadFile asks the virtual FindFile for the path, so overriding
 * FindFile alone also changes what gets read.
 */
#include "platform/lua/locator.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace luart {
namespace {

ScriptLocator* g_current = nullptr;

// The plain locator made by Instance() when none is current.
std::unique_ptr<ScriptLocator>& Fallback() {
  static std::unique_ptr<ScriptLocator> fallback;
  return fallback;
}

}  // namespace

ScriptLocator::ScriptLocator() { g_current = this; }

ScriptLocator::~ScriptLocator() {
  // Destroying a locator that a newer one has replaced leaves the newer one current.
  if (g_current == this) g_current = nullptr;
}

ScriptLocator* ScriptLocator::Current() { return g_current; }

ScriptLocator& ScriptLocator::Instance() {
  if (!g_current) {
    Fallback().reset();  // an old fallback, no longer current
    // The constructor sets g_current, which makes the dereference below valid.
    Fallback() = std::make_unique<ScriptLocator>();
  }
  return *g_current;
}

bool ScriptLocator::AddSearchPath(std::string pattern, bool front) {
  for (const auto& p : search_paths_)
    if (p == pattern) return false;
  if (front) search_paths_.insert(search_paths_.begin(), std::move(pattern));
  else search_paths_.push_back(std::move(pattern));
  return true;
}

bool ScriptLocator::RemoveSearchPath(std::string_view pattern) {
  for (auto it = search_paths_.begin(); it != search_paths_.end(); ++it) {
    if (*it == pattern) {
      search_paths_.erase(it);
      return true;
    }
  }
  return false;
}

std::string ScriptLocator::MakePattern(std::string_view folder) { return std::string(folder) + "?.lua"; }

std::optional<std::string> ScriptLocator::FindFile(std::string_view name) {
  if (name.empty()) return std::string();
  // Existence is not checked for an absolute name, so a returned path may still fail in
  // ReadWholeFile.
  if (IsAbsolutePath(name)) return EndsWithLua(name) ? std::string(name) : std::string(name) + ".lua";
  // Both "ui/main" and "ui/main.lua" give "/data/lua/ui/main.lua" with the pattern
  // "/data/lua/?.lua"; keeping the suffix would double it.
  if (EndsWithLua(name)) name.remove_suffix(4);
  for (const auto& pattern : search_paths_) {
    std::string path = Substitute(pattern, name);
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> ScriptLocator::ReadFile(std::string_view name) {
  std::optional<std::string> path = FindFile(name);
  // The empty name comes back as a present but empty path, and is treated here like a miss.
  if (!path || path->empty()) return std::nullopt;
  return ReadWholeFile(*path);
}

std::string ScriptLocator::FindFileError(std::string_view name) {
  if (IsAbsolutePath(name)) return std::string(name);
  if (EndsWithLua(name)) name.remove_suffix(4);
  std::string text;
  for (const auto& pattern : search_paths_) {
    text += "\n\tno file '";
    text += pattern;
    text += "'";
  }
  // One pass covers all patterns, since the fixed text around them holds no "?".
  return Substitute(text, name);
}

void ScriptLocator::Dispose() {
  if (g_current) {
    g_current = nullptr;
    search_paths_.clear();
  }
}

bool ScriptLocator::IsAbsolutePath(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  // The size test comes first because it guards the reads of path[1] and path[2]; "c:x" is not
  // absolute.
  return path.size() >= 3 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

bool ScriptLocator::EndsWithLua(std::string_view name) {
  return name.size() >= 4 && name.substr(name.size() - 4) == ".lua";
}

std::string ScriptLocator::Substitute(std::string_view pattern, std::string_view name) {
  std::string out;
  out.reserve(pattern.size() + name.size());
  for (char c : pattern) {
    if (c == '?') out += name;
    else out += c;
  }
  return out;
}

bool ScriptLocator::FileExists(const std::string& path) {
  // A directory matching a pattern does not count, so the search moves on.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ScriptLocator::ReadWholeFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file yields an empty string, distinct from nothing.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace luart
