#pragma once
// The text formats of the packaged file lists, and the ordered table of files still to copy.
//
// Name map (one entry a line, "stored name|packaged path"): the map goes from packaged path
// to stored name; a later line with the same packaged path replaces the earlier one. The
// entry "usexor" carries the masking switch in its first field.
// File list ("files.txt", "needunzipfile.txt"): one entry a line, "packaged path|second
// field"; the second field is kept and written back unchanged.
// In both, empty lines (after trimming) are skipped and both fields are trimmed. A line
// without "|" is an error, and so is a path repeated in a file list.
#include <list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/app_const.h"

namespace AppFramework {

class FileListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FileListError naming `source` and the line number for a line without "|".
AppConst::NameMap ParseNameMap(std::string_view text, std::string_view source);

// The reversal of `map`, read from the name map `text`: stored name -> packaged path. When two
// paths share a stored name, the one met last in `text` wins. Entries of `map` that `text`
// does not give (changed since) are added after, each where no line gave its stored name.
AppConst::NameMap ReverseNameMap(const AppConst::NameMap& map, std::string_view text, std::string_view source);

// Packaged files still to copy, in the order they were listed: packaged path -> second field.
class PendingFiles {
 public:
  // Adds an entry at the end; throws FileListError when the path is already listed.
  void Add(std::string path, std::string second);
  // Removes the entry; returns false when it was not listed.
  bool Remove(const std::string& path);
  bool Contains(const std::string& path) const { return index_.count(path) != 0; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void Clear();
  // The paths, in order (a snapshot).
  std::vector<std::string> Paths() const;
  const std::list<std::pair<std::string, std::string>>& entries() const { return entries_; }

  // Reads a file list; throws FileListError naming `source` and the line on a bad line.
  static PendingFiles Parse(std::string_view text, std::string_view source);
  // "path|second\n" per entry, in order.
  std::string Serialize() const;

 private:
  std::list<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> index_;
};

}  // namespace AppFramework
