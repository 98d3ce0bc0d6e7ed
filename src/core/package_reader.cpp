#include "core/package_reader.h"

#include <filesystem>

#include "base/file_util.h"
#include "base/safe_path.h"
#include "platform/engine/device.h"
#include "platform/engine/web_request.h"
#include "resources/util.h"

namespace fs = std::filesystem;

namespace AppFramework {

PackageReader PackageReader::ForThisDevice() {
  return PackageReader(Util::AppContentPath(),
                       engine::Device::Current().platform() == engine::RuntimePlatform::AndroidPlayer);
}

engine::Task PackageReader::Read(const std::string& relative, PackageRead& out) const {
  out = PackageRead{};
  std::string reason;
  if (!IsSafeRelativePath(relative, &reason)) {
    out.error = UnsafePathError(relative, reason).what();
    co_return;
  }
  if (through_requests_) {
    const std::string url = folder_ + relative;
    auto request = engine::WebRequest::Get(url);
    auto operation = request->SendWebRequest();
    co_await operation;
    switch (request->result()) {
      case engine::WebRequestResult::Success: out.status = PackageRead::Status::Ok; break;
      // The package has no entry of that name.
      case engine::WebRequestResult::ConnectionError: out.status = PackageRead::Status::Missing; break;
      default: out.status = PackageRead::Status::Error; break;
    }
    out.bytes = request->data();
    out.error = request->error();
    request->Dispose();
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

std::string PackageReader::Address(const std::string& relative) const {
  return through_requests_ ? folder_ + relative : "file://" + folder_ + relative;
}

}  // namespace AppFramework
