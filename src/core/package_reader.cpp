/*
 * Reads the files shipped with the game, either from a plain folder or, where the platform needs
 * it, through web requests into the installed package. The constructor splits the folder's address
 * once, and the other methods build on the pieces: Read fetches bytes asynchronously, Source
 * describes a file for later reading, and FileCount and RepeatedNames inspect the contents. The
 * archive handle is shared between these methods, opened on first need and then kept. Folder and
 * relative name are joined as plain text for addresses and package entries, so there the folder
 * has to end in "/".
 */
#include "core/package_reader.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/file_util.h"
#include "base/safe_path.h"
#include "platform/engine/files/device.h"
#include "platform/engine/files/package_archive.h"
#include "platform/engine/files/web_request.h"
#include "resources/util.h"

namespace fs = std::filesystem;

namespace AppFramework {

// Percent-escapes byte by byte: a space (0x20) becomes "%20" from its high and low four bits. "/"
// passes through, so folders survive. "%" is itself escaped, so text must not be escaped twice:
// "a%20b" would become "a%2520b".
std::string EscapeForAddress(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    // Without the unsigned cast, bytes above 0x7f could be negative and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    // The range test comes first because strchr also matches the terminating zero, so a zero byte
    // must never reach it.
    const bool plain = byte > 0x20 && byte < 0x7f && !std::strchr("%#?!\"<>\\^`{|}[]", c);
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

PackageReader::PackageReader(std::string folder, bool through_requests)
    : folder_(std::move(folder)), through_requests_(through_requests) {
  // "jar:file://" + package + "!/" + folder in the package: the package's path and the folder
  // are escaped apart, so the "!/" that separates them stays the only one.
  constexpr std::string_view kJar = "jar:file://";
  const size_t bang = folder_.find("!/");
  if (folder_.starts_with(kJar) && bang != std::string::npos) {
    const std::string_view text = folder_;
    package_path_ = std::string(text.substr(kJar.size(), bang - kJar.size()));
    package_prefix_ = std::string(text.substr(bang + 2));
    folder_address_ = std::string(kJar) + EscapeForAddress(package_path_) + "!/" + EscapeForAddress(package_prefix_);
  } else {
    folder_address_ = (through_requests_ ? "" : "file://") + EscapeForAddress(folder_);
  }
}

PackageReader PackageReader::ForThisDevice() {
  return PackageReader(Util::AppContentPath(),
                       engine::Device::Current().platform() == engine::RuntimePlatform::AndroidPlayer);
}

// Both parameters are references held across the suspension, so the caller must keep them alive
// until the task ends. Failures are reported in out, including an unsafe path, where Source throws
// instead.
engine::Task PackageReader::Read(const std::string& relative, PackageRead& out) const {
  out = PackageRead{};
  std::string reason;
  if (!IsSafeRelativePath(relative, &reason)) {
    out.error = UnsafePathError(relative, reason).what();
    co_return;
  }
  if (through_requests_) {
    const std::string url = Address(relative);
    auto request = engine::WebRequest::Get(url);
    auto operation = request->SendWebRequest();
    co_await operation;
    switch (request->result()) {
      case engine::WebRequestResult::Success: out.status = PackageRead::Status::Ok; break;
      // The package has no entry of that name, or cannot be read at all.
      case engine::WebRequestResult::ConnectionError: out.status = PackageRead::Status::Missing; break;
      default: out.status = PackageRead::Status::Error; break;
    }
    out.bytes = request->data();
    out.error = request->error();
    request->Dispose();
    // This may still change the status from Missing to Error.
    if (out.missing()) ExplainMissing(relative, out);
    co_return;
  }
  try {
    const fs::path path = ConfinedPath(folder_, relative);
    if (!fs::exists(path)) {
      out.status = PackageRead::Status::Missing;
      out.error = path.string() + ": no such file";
      co_return;
    }
    out.bytes = ReadFileBytes(path.string());
    out.status = PackageRead::Status::Ok;
  } catch (const std::exception& e) {
    out.status = PackageRead::Status::Error;
    out.error = e.what();
  }
}

// Only describes where the bytes are; nothing is read here. In request mode the folder must have
// been a jar address, since the entry is named by package path and prefix.
engine::FileSource PackageReader::Source(const std::string& relative) const {
  std::string reason;
  if (!IsSafeRelativePath(relative, &reason)) throw UnsafePathError(relative, reason);
  if (through_requests_) {
    if (package_path_.empty()) throw std::runtime_error(folder_ + ": not an address into a package");
    // A failed open leaves package_ null, so the next call tries again.
    if (!package_) package_ = engine::PackageArchive::OpenShared(package_path_);
    return engine::FileSource::InPackage(package_path_, package_prefix_ + relative, package_);
  }
  return engine::FileSource::File(ConfinedPath(folder_, relative).string());
}

std::vector<std::string> PackageReader::RepeatedNames() const {
  std::vector<std::string> names;
  if (!through_requests_ || package_path_.empty()) return names;
  if (!package_) package_ = engine::PackageArchive::OpenShared(package_path_);
  if (!package_) return names;
  for (const std::string& name : package_->RepeatedNames()) {
    // The prefix is cut off so that the names have the same relative form Read takes:
    // "assets/a.txt" is returned as "a.txt".
    if (name.starts_with(package_prefix_)) names.push_back(name.substr(package_prefix_.size()));
  }
  return names;
}

void PackageReader::ExplainMissing(const std::string& relative, PackageRead& out) const {
  // A request says only that it could not connect; the package tells why.
  if (package_path_.empty()) return;
  if (!package_) package_ = engine::PackageArchive::OpenShared(package_path_);
  if (!package_) {
    std::string why;
    // OpenShared gives only a null handle, so the package is opened once more just to obtain the
    // reason.
    engine::PackageArchive::TryOpen(package_path_, &why);
    out.error = "the installed package " + package_path_ + " cannot be opened: " + why;
  } else if (!package_->Contains(package_prefix_ + relative)) {
    out.error = "the installed package " + package_path_ + " has no entry \"" + package_prefix_ + relative + "\"";
  } else {
    // The entry is there: the request failed for another reason.
    out.status = PackageRead::Status::Error;
  }
}

size_t PackageReader::FileCount() const {
  if (through_requests_) {
    if (package_path_.empty()) return 0;
    if (!package_) package_ = engine::PackageArchive::OpenShared(package_path_);
    return package_ ? package_->List(package_prefix_).size() : 0;
  }
  size_t count = 0;
  std::error_code error;
  // The error_code forms keep the walk from throwing: a missing folder counts 0, and a failed step
  // ends the walk with the count so far.
  for (fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    // is_regular_file follows links, so links need their own test to stay out of the count.
    if (it->is_regular_file(error) && !it->is_symlink(error)) ++count;
  }
  return count;
}

// folder_address_ is already escaped, so only the relative part is escaped here.
std::string PackageReader::Address(const std::string& relative) const {
  return folder_address_ + EscapeForAddress(relative);
}

}  // namespace AppFramework
