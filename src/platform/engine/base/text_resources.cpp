/*
 * Looks up byte strings by path, first in a map held in memory, then among the files of an
 * optional folder. Load checks the path, consults the map and copies the folder's name under one
 * lock, then searches the disk with the lock released, so slow reads don't hold up other threads.
 * The map and the folder form one shared store that the setters change under the same lock.
 */
#include "platform/engine/base/text_resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Store {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> entries;
  std::filesystem::path folder;
};

Store& store() {
  static Store* s = new Store;  // never destroyed: lookups may happen during exit
  return *s;
}

// A relative "/"-separated path whose every segment is a plain name.
bool IsSafePath(std::string_view path) {
  // A trailing slash must be refused here and an empty path too; the loop then splits the rest, so
  // "a//b" fails on its empty middle segment.
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
      if (c == '\\' || c == '\0') return false;
    }
    // Steps past the slash; after the last segment this is size + 1, which ends the loop.
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> LoadFromFolder(const std::filesystem::path& folder, std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Walk the folders one by one so that a link anywhere on the way is refused.
  fs::path dir = folder;
  std::string_view rest = path;
  for (size_t slash; (slash = rest.find('/')) != std::string_view::npos; rest = rest.substr(slash + 1)) {
    dir /= std::string(rest.substr(0, slash));
    // symlink_status reports on the link itself, so a link to a folder is not taken for a folder.
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return std::nullopt;
  }
  const std::string name(rest);
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (!fs::is_regular_file(it->symlink_status(ec))) continue;
    // Only the last extension is dropped: for "lua/Main.lua" the file Main.lua.bytes matches,
    // while a file Main.lua has the stem "Main" and does not.
    const fs::path filename = file.filename();
    // "Main.lua.bytes" -> "Main.lua"; "Main" -> "Main".
    const std::string stem = filename.has_extension() ? filename.stem().string() : filename.string();
    if (stem == name) matches.push_back(file);
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so sorting makes the choice repeatable: of b.bytes and b.txt,
  // b.bytes is read.
  std::sort(matches.begin(), matches.end());
  return ReadFile(matches.front());
}

}  // namespace

void TextResources::Register(std::string_view path, std::string bytes) {
  std::lock_guard lock(store().mutex);
  // A second registration under the same path replaces the first.
  store().entries.insert_or_assign(std::string(path), std::move(bytes));
}

void TextResources::Unregister(std::string_view path) {
  std::lock_guard lock(store().mutex);
  if (auto it = store().entries.find(path); it != store().entries.end()) store().entries.erase(it);
}

void TextResources::SetFolder(std::filesystem::path folder) {
  std::lock_guard lock(store().mutex);
  store().folder = std::move(folder);
}

std::filesystem::path TextResources::Folder() {
  std::lock_guard lock(store().mutex);
  return store().folder;
}

void TextResources::Clear() {
  std::lock_guard lock(store().mutex);
  store().entries.clear();
  store().folder.clear();
}

std::optional<std::string> TextResources::Load(std::string_view path) {
  if (!IsSafePath(path)) return std::nullopt;
  std::filesystem::path folder;
  {
    std::lock_guard lock(store().mutex);
    // A registered entry hides a file of the same path, even when its text is empty.
    if (auto it = store().entries.find(path); it != store().entries.end()) return it->second;
    folder = store().folder;
  }
  if (folder.empty()) return std::nullopt;
  return LoadFromFolder(folder, path);
}

}  // namespace engine
