#include "platform/engine/files/sandbox.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Refuse(std::string_view path, const char* reason) {
  throw std::runtime_error("cannot write '" + ShownPath(path) + "': " + reason);
}

// `path` with every link resolved, the last component included; components that do not
// exist yet are taken as written. Too many links (a loop) throw.
fs::path Resolve(fs::path path, std::string_view shown) {
  std::error_code ec;
  path = fs::absolute(path, ec);
  if (ec) Refuse(shown, "cannot resolve the path");
  for (int links = 0;; ++links) {
    if (links > 40) Refuse(shown, "too many levels of symbolic links");
    // The folders on the way: weakly_canonical follows the links of the part that exists.
    fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) Refuse(shown, "cannot resolve the path");
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return fs::weakly_canonical(path, ec);
    path = folder / name;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) Refuse(shown, "cannot resolve the path");
    path = target.is_absolute() ? target : folder / target;
  }
}

}  // namespace

std::string ShownPath(std::string_view path) { return ShownText(path); }

fs::path CheckScriptWritable(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) Refuse(path, "the path holds a NUL byte");
  if (!Device::HasCurrent()) Refuse(path, "no device");
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(Device::Current().root(), ec);
  if (ec) Refuse(path, "cannot resolve the device root");
  const fs::path resolved = Resolve(fs::path(std::string(path)), path);
  const fs::path relative = resolved.lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") Refuse(path, "outside the device root");
  return resolved;
}

}  // namespace engine
