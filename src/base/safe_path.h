#pragma once
// Confinement of paths that come from a package.
//
// Every relative path that the host takes from packaged data (an entry of the file list or of
// the pending list, a value of the name map, an entry name of a packed archive) goes through
// ConfinedPath before the host reads or writes anything with it. A package is untrusted
// input: a hostile or damaged one must not make the host touch anything outside the folder
// that the path is meant for.
//
// A safe relative path is a non-empty sequence of segments separated by single "/":
//   - no leading "/" (absolute paths are refused);
//   - no empty segment: neither "a//b" nor a trailing "/" (a folder entry of an archive,
//     "a/b/", is passed without its final "/");
//   - no "." and no ".." segment, anywhere (so a leading "./" is refused too: the package
//     builder never writes one, and a name has exactly one spelling);
//   - no backslash (it is a separator on other systems) and no NUL byte (it ends the name
//     for the system's calls).
// Anything else is allowed in a segment (spaces, "|", non-ASCII bytes): the format that
// carries the path decides about those.
//
// Links: ConfinedPath also looks at the components of the result that already exist below
// the folder (lstat, links not followed). A symbolic link met on the way, including the
// final component, is refused: the host writes only regular files and folders into its
// folders, so a link there did not come from it, and following one could lead anywhere.
// With no "." or ".." segment and no link below the folder, the result cannot resolve
// outside it. The folder itself may be reached through links (a device root under a linked
// temp folder).
// The checks look at the file system as it is at the time of the call; nothing here guards
// against another process that swaps folders for links between the check and the use.
//
// Failures throw UnsafePathError, whose message names the entry (non-printable bytes written
// as \xNN) and the reason.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace AppFramework {

class UnsafePathError : public std::runtime_error {
 public:
  UnsafePathError(std::string_view entry, std::string_view reason);
  // The refused entry, unchanged.
  const std::string& entry() const { return entry_; }

 private:
  std::string entry_;
};

// True when `relative` is a safe relative path by the rules above (text only; the file
// system is not consulted). When it is not and `reason` is given, the reason goes there.
bool IsSafeRelativePath(std::string_view relative, std::string* reason = nullptr);

// `folder` / `relative`, after checking the text rules and the links below `folder`.
// Throws UnsafePathError naming `relative` when refused. When `regular_file` is given it says
// whether the result names a regular file, from the same look at the final component (so a
// caller that only needs to know that spares itself another stat).
// `checked_folders` is a leading part of `relative` (whole segments, no trailing "/") whose
// folders the caller has just found to exist as folders, not links (an earlier ConfinedPath of
// a sibling): they are not looked at again.
std::filesystem::path ConfinedPath(const std::filesystem::path& folder, std::string_view relative,
                                   bool* regular_file = nullptr, std::string_view checked_folders = {});

// Recursive delete that stays inside `root` (the device root): removes `target` with all its
// contents, and returns the number of files and folders removed (0 when `target` does not
// exist). Refuses, with UnsafePathError naming `target` and removing nothing, when `target`
// does not lie strictly inside `root` once both are resolved (links of their existing
// components followed, "." and ".." applied); `root` itself is refused too. A `target` that
// is itself a symbolic link is judged by where the link lies, and only the link is removed;
// links inside the removed tree are removed, never followed. Other failures (permissions)
// throw std::filesystem::filesystem_error.
// The names a package's entries take in one folder, checked before anything is written there:
// each file name is taken once, and no file name is also a folder of another name ("data/cf"
// and "data/cf/inner": the one cannot be written once the other is). Folder entries may
// repeat. An unpack adds every entry before it writes anything, so a package whose names
// collide is refused whole, with the names that collide, the same way whichever unpack reads it.
class NameCollisionError : public std::runtime_error {
 public:
  NameCollisionError(std::string entry, const std::string& message)
      : std::runtime_error(message), entry_(std::move(entry)) {}
  // The entry refused: the later of the two that collide.
  const std::string& entry() const { return entry_; }

 private:
  std::string entry_;
};

class FolderNames {
 public:
  // `entry` lands as the file `name` of the folder (safe relative paths both; `entry` is what
  // the package calls it, for the message, and may be the name itself). Throws
  // NameCollisionError when the name is taken or is a folder of a name already added, or
  // when one of its folders is a file already added.
  void AddFile(std::string_view name, std::string_view entry);
  void AddFile(std::string_view name) { AddFile(name, name); }
  // `name` is made as a folder.
  void AddFolder(std::string_view name, std::string_view entry);
  // A file the folder holds already (an unpack's own lists): no entry may use it as a folder.
  void Reserve(std::string_view name);

 private:
  // Marks the folders above `name` as needed by `entry`; throws when one is a file.
  void AddFoldersOf(std::string_view name, std::string_view entry);
  // Each name -> the entry that took it.
  std::unordered_map<std::string, std::string> files_;
  std::unordered_map<std::string, std::string> folders_;
};

std::uintmax_t RemoveAllWithin(const std::filesystem::path& root, const std::filesystem::path& target);

}  // namespace AppFramework
