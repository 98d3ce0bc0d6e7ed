// Fuzzes the extraction of the packaged zip archive (the archive-parts unpack) into a scratch
// data folder, and the same bytes read as the installed package (engine::PackageArchive),
// asserting:
//   - the extraction ends, with an error text or without;
//   - everything it leaves is a regular file or a folder inside the data folder (no link),
//     and nothing appears beside the data folder;
//   - an archive refused for an unsafe entry name leaves the data folder empty;
//   - the package opens or is refused with a reason, and each entry's read ends, handing no
//     more than the entry's declared size, in blocks no larger than a block.
// Input: a first byte of 0 takes the rest as the archive. Any other first byte builds the
// archive from the rest (past the archive's checksums): fields split at NUL bytes, each
// entry a name and its contents (a name ending in "/" is a folder entry).
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_parts_unpack.h"
#include "platform/engine/files/package_archive.h"

#include "fuzz_input.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The scratch folder (in the working folder, a scratch folder of its own): the data folder
// "data" is made afresh for each input; anything else appearing here is an escape.
const fs::path& Scratch() {
  static const fs::path folder = [] {
    fs::path f = fs::absolute("fuzz-archive-" + std::to_string(getpid()));
    fs::create_directories(f);
    return fs::canonical(f);
  }();
  return folder;
}

std::vector<uint8_t> Archive(std::string_view rest) {
  std::vector<std::string> fields = fuzz_input::SplitAtNul(rest);
  if (fields.size() % 2) fields.emplace_back();  // the last entry's contents, when left out
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
  if (!za) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return {};
  }
  zip_source_keep(source);
  for (size_t i = 0; i < fields.size(); i += 2) {
    const std::string& name = fields[i];
    if (name.empty()) continue;
    if (name.back() == '/') {
      zip_dir_add(za, name.c_str(), ZIP_FL_ENC_RAW);
      continue;
    }
    const std::string& data = fields[i + 1];
    // `fields` lives until zip_close, which reads the entries' bytes.
    zip_source_t* entry = zip_source_buffer(za, data.data(), data.size(), 0);
    if (entry && zip_file_add(za, name.c_str(), entry, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) zip_source_free(entry);
  }
  std::vector<uint8_t> out;
  if (zip_close(za) != 0) {
    zip_discard(za);
  } else if (zip_source_open(source) == 0) {
    uint8_t buffer[4096];
    for (zip_int64_t n; (n = zip_source_read(source, buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
    zip_source_close(source);
  }
  zip_source_free(source);
  zip_error_fini(&error);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  std::vector<uint8_t> archive;
  if (data[0] == 0) archive.assign(data + 1, data + size);
  else archive = Archive(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const fs::path folder = Scratch() / "data";
  fs::remove_all(folder);
  fs::create_directories(folder);
  AppFramework::zip_archive::Validate(archive);
  AppFramework::zip_archive::CountEntries(archive);
  std::atomic<int> extracted{0};
  std::atomic<bool> cancel{false};
  const std::string error = AppFramework::zip_archive::ExtractAll(archive, folder.string(), extracted, cancel);
  // Errors of the extraction itself name the entry first; the others come before anything
  // is extracted (an archive that does not open, an unsafe or reserved entry name).
  if (!error.empty() && error.front() != '\'')
    Check(fs::is_empty(folder), "a refused archive extracts nothing");

  for (const auto& entry : fs::directory_iterator(Scratch()))
    Check(entry.path().filename() == "data", "nothing appears beside the data folder");
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status status = it->symlink_status();
    Check(fs::is_regular_file(status) || fs::is_directory(status), "only files and folders are extracted");
    const fs::path relative = it->path().lexically_relative(folder);
    Check(!relative.empty() && *relative.begin() != "..", "extracted inside the data folder");
  }

  const fs::path package = Scratch() / "package.apk";
  {
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }
  std::string why;
  const std::unique_ptr<engine::PackageArchive> opened = engine::PackageArchive::TryOpen(package, &why);
  if (!opened) {
    Check(!why.empty(), "a refused package says why");
  } else {
    for (const std::string& name : opened->List()) {
      const uint64_t declared = opened->Stat(name)->size;
      uint64_t got = 0;
      try {
        opened->ReadBlocks(name, [&](std::span<uint8_t> block) {
          Check(block.size() <= engine::PackageArchive::kBlockSize, "blocks no larger than a block");
          got += block.size();
        });
        Check(got == declared, "a read that ends well hands exactly the declared size");
      } catch (const std::runtime_error&) {
      }
      Check(got <= declared, "no more than the declared size");
    }
  }
  fs::remove(package);
  return 0;
}
