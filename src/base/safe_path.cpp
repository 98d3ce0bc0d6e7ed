#include "base/safe_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace AppFramework {

namespace fs = std::filesystem;

namespace {

// The entry as it can be shown in a log line: control bytes (NUL among them) as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The names of a path's components, without the empty name that a trailing "/" leaves.
std::vector<std::string> Components(const fs::path& path) {
  std::vector<std::string> names;
  for (const auto& part : path) {
    if (!part.empty()) names.push_back(part.string());
  }
  return names;
}

// True when `inner` lies strictly below `outer`. Both are resolved, absolute paths.
bool StrictlyWithin(const fs::path& outer, const fs::path& inner) {
  const auto a = Components(outer);
  const auto b = Components(inner);
  if (b.size() <= a.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Absolute, links of the existing components followed, "." and ".." applied.
fs::path Resolve(const fs::path& path) { return fs::weakly_canonical(fs::absolute(path)); }

}  // namespace

UnsafePathError::UnsafePathError(std::string_view entry, std::string_view reason)
    : std::runtime_error("unsafe path \"" + Printable(entry) + "\": " + std::string(reason)),
      entry_(entry) {}

bool IsSafeRelativePath(std::string_view relative, std::string* reason) {
  auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (relative.empty()) return refuse("the path is empty");
  if (relative.find('\0') != std::string_view::npos) return refuse("it holds a NUL byte");
  if (relative.find('\\') != std::string_view::npos) return refuse("it holds a backslash");
  if (relative.front() == '/') return refuse("it is an absolute path");
  size_t start = 0;
  while (true) {
    const size_t end = relative.find('/', start);
    const std::string_view segment =
        relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (segment.empty()) return refuse("it holds an empty segment");
    if (segment == ".") return refuse("it holds a \".\" segment");
    if (segment == "..") return refuse("it holds a \"..\" segment");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

fs::path ConfinedPath(const fs::path& folder, std::string_view relative, bool* regular_file,
                      std::string_view checked_folders) {
  if (regular_file) *regular_file = false;
  std::string reason;
  if (!IsSafeRelativePath(relative, &reason)) throw UnsafePathError(relative, reason);
  // Only whole leading segments count as checked.
  if (checked_folders.size() >= relative.size() || relative.substr(0, checked_folders.size()) != checked_folders ||
      (!checked_folders.empty() && relative[checked_folders.size()] != '/')) {
    checked_folders = {};
  }

  // Walk down from the folder, one segment at a time, and look at each component that
  // exists without following it. Once one is missing, none below it exists.
  fs::path result = folder;
  bool exists = true;
  size_t start = 0;
  while (true) {
    const size_t end = relative.find('/', start);
    result /= std::string(relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (exists && (end == std::string_view::npos || end > checked_folders.size())) {
      struct stat st {};
      if (::lstat(result.c_str(), &st) != 0) {
        const int error = errno;
        // ENOTDIR: a file where a folder should be; the path cannot exist (a write fails later).
        if (error != ENOENT && error != ENOTDIR) {
          throw UnsafePathError(relative, "it cannot be checked: " + result.string() + ": " + std::strerror(error));
        }
        exists = false;
      } else if (S_ISLNK(st.st_mode)) {
        throw UnsafePathError(relative, "it passes through the symbolic link " + result.string());
      } else if (end == std::string_view::npos && regular_file) {
        *regular_file = S_ISREG(st.st_mode);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  // No "." or ".." segment and no link below the folder: the result lies inside it. (A
  // weakly_canonical comparison would say the same at several times the cost; this runs once
  // for every file of an unpack.)
  return result;
}

namespace {

// "'entry'", or "'entry' (the file 'name')" when the two differ.
std::string Named(std::string_view entry, std::string_view name) {
  std::string text = "'" + Printable(entry) + "'";
  if (entry != name) text += " (the file '" + Printable(name) + "')";
  return text;
}

}  // namespace

void FolderNames::AddFile(std::string_view name, std::string_view entry) {
  const std::string key(name);
  if (auto taken = files_.find(key); taken != files_.end()) {
    throw NameCollisionError(std::string(entry), Named(entry, name) + " lands on the name of " +
                                                     Named(taken->second, name) + ": a name is listed twice");
  }
  if (auto folder = folders_.find(key); folder != folders_.end()) {
    throw NameCollisionError(std::string(entry), Named(entry, name) + " is a file, and " + "'" +
                                                     Printable(folder->second) + "' needs it as a folder");
  }
  AddFoldersOf(name, entry);
  files_.emplace(key, std::string(entry));
}

void FolderNames::AddFolder(std::string_view name, std::string_view entry) {
  const std::string key(name);
  if (auto taken = files_.find(key); taken != files_.end()) {
    throw NameCollisionError(std::string(entry), "'" + Printable(entry) + "' is a folder, and " +
                                                     Named(taken->second, name) + " is a file of that name");
  }
  AddFoldersOf(name, entry);
  folders_.try_emplace(key, std::string(entry));
}

void FolderNames::Reserve(std::string_view name) { files_.try_emplace(std::string(name), std::string(name)); }

void FolderNames::AddFoldersOf(std::string_view name, std::string_view entry) {
  // From the nearest folder up: once one is known, the ones above it are too.
  for (size_t slash = name.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = name.rfind('/', slash - 1)) {
    const std::string folder(name.substr(0, slash));
    if (auto taken = files_.find(folder); taken != files_.end()) {
      throw NameCollisionError(std::string(entry), "'" + Printable(entry) + "' needs '" + Printable(folder) +
                                                       "' as a folder, and " + Named(taken->second, folder) +
                                                       " is a file of that name");
    }
    if (!folders_.try_emplace(folder, std::string(entry)).second) break;
  }
}

std::uintmax_t RemoveAllWithin(const fs::path& root, const fs::path& target) {
  const std::string shown = target.string();
  if (root.empty()) throw UnsafePathError(shown, "no root folder was given");
  if (target.empty()) throw UnsafePathError(shown, "the path is empty");

  fs::path resolved;
  fs::path root_resolved;
  try {
    root_resolved = Resolve(root);
    fs::path path = fs::absolute(target);
    if (!path.has_filename()) path = path.parent_path();  // "x/" names the folder x
    const fs::path name = path.filename();
    if (name == "." || name == "..") {
      resolved = Resolve(path);
    } else {
      // The last component is not followed: a link there is judged, and removed, as itself.
      resolved = Resolve(path.parent_path()) / name;
    }
  } catch (const fs::filesystem_error& e) {
    throw UnsafePathError(shown, std::string("it cannot be resolved: ") + e.what());
  }
  if (!StrictlyWithin(root_resolved, resolved)) {
    throw UnsafePathError(shown, "a recursive delete outside the folder " + root_resolved.string() + " is refused");
  }
  // What was checked is what is removed: the resolved path, not the text given.
  return fs::remove_all(resolved);
}

}  // namespace AppFramework
