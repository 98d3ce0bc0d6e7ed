#pragma once
// The simulated device as the application's sandbox for the files scripts write or delete.
//
// On a phone an application can change files only inside its own folders. Here every file a
// script writes, replaces, renames or deletes (through the host's classes or Lua's own io and
// os functions) must lie inside the current device's root folder. Reads are not confined:
// the development folder of the editor identity lies outside the root.
//
// CheckScriptWritable(path) resolves `path` the way the system's calls will use it: made
// absolute from the working folder, "." and ".." applied, and links followed, both in the
// folders on the way and for a final component that is itself a link (also a dangling one:
// writing through it would create its target). The result must lie strictly inside the
// device root (resolved the same way); the root itself is refused too. Refusals throw
// std::runtime_error naming the path as given:
//   "cannot write '<path>': outside the device root"
//   "cannot write '<path>': the path holds a NUL byte"
//   "cannot write '<path>': no device"          (no current device is installed)
// It returns the resolved path. The check looks at the file system as it is at the time of
// the call; nothing here guards against another process that swaps folders for links
// between the check and the use.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

std::filesystem::path CheckScriptWritable(std::string_view path);

// The path for a message: a NUL byte is shown as \0, everything else as it is.
std::string ShownPath(std::string_view path);

}  // namespace engine
