#pragma once
// PackageReader: reads the files of the packaged-content folder (Util::AppContentPath).
//
// On Android that folder is a "jar:file://" address into the installed package and is read
// through web requests; elsewhere it is a plain folder read from the file system. Read hides
// which: it gives one outcome, with the bytes when it succeeded.
//
// Every name read is a relative path taken from the package or the settings; it is confined
// to the folder (base/safe_path.h) before anything is read, and a refused name is an error.
//
// Main thread only; the reader must outlive the Read it started (keep it as a named local or
// a member of the awaiting task's owner).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/files/file_io.h"
#include "platform/engine/objects/task.h"

namespace engine {
class PackageArchive;
}

namespace AppFramework {

struct PackageRead {
  enum class Status { Ok, Missing, Error };
  Status status = Status::Error;
  std::vector<uint8_t> bytes;  // the file's bytes when ok
  std::string error;           // why, when not ok

  bool ok() const { return status == Status::Ok; }
  // The package has no such file (as opposed to one that could not be read).
  bool missing() const { return status == Status::Missing; }
};

// `path` with every byte that an address reads specially written as %XX: "%", "#", "?", "!",
// white space, control and non-ASCII bytes and the other characters that are not allowed in
// an address as they are. "/" stays a separator.
std::string EscapeForAddress(std::string_view path);

class PackageReader {
 public:
  // The device's packaged-content folder, read the way the device's platform reads it.
  static PackageReader ForThisDevice();
  PackageReader(std::string folder, bool through_requests);

  // Reads the packaged file `relative` into `out`. Through requests it completes when the
  // request does (a later frame); from plain files it completes at once. Await it at once,
  // with `relative` and `out` named locals (task.h).
  engine::Task Read(const std::string& relative, PackageRead& out) const;

  // Where the engine's I/O workers (file_io.h) read the packaged file `relative`: the
  // installed package's entry on Android (the package opened once for this reader and its
  // copies, so all the reads it hands out read one package), the file of the plain folder
  // elsewhere. A refused name throws UnsafePathError.
  engine::FileSource Source(const std::string& relative) const;

  // The names (relative to the folder) that the installed package gives to more than one
  // entry; through requests only (a plain folder cannot hold a name twice), else none.
  std::vector<std::string> RepeatedNames() const;

  // How many files the package holds: the file entries below the folder in the installed
  // package on Android, the regular files under the plain folder elsewhere (links not
  // followed). 0 when neither can be read.
  size_t FileCount() const;

  // The address a web request takes for the packaged file ("jar:file://..." on Android,
  // "file://" + the path elsewhere). A file name is not an address: every character an
  // address reads specially is escaped (EscapeForAddress), so the request reads exactly the
  // named file.
  std::string Address(const std::string& relative) const;
  // The folder + `relative`, as messages name it.
  std::string Name(const std::string& relative) const { return folder_ + relative; }

  // True when reads go through web requests: their failures may pass (the configuration copy
  // is tried again), and the boot waits a frame after some of them.
  bool through_requests() const { return through_requests_; }

 private:
  // Through requests: a read that could not connect says whether the installed package lacks
  // the entry or cannot be opened; one whose entry is there is an error, not a missing file.
  void ExplainMissing(const std::string& relative, PackageRead& out) const;

  std::string folder_;
  std::string folder_address_;  // folder_ as an address, escaped
  // Android: the installed package's path and the folder's entry prefix in it (unescaped).
  std::string package_path_;
  std::string package_prefix_;
  mutable std::shared_ptr<const engine::PackageArchive> package_;  // opened by the first Source
  bool through_requests_;
};

}  // namespace AppFramework
