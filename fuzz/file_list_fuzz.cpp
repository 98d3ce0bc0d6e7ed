// Fuzzes what the first-run unpack reads from a package: the name map, the file list (or the
// packed file list, decoded first) and the checks every listed file passes, asserting:
//   - a parsed list written back and read again gives the same entries, in the same order;
//   - every listed file the checks accept is written under a safe relative name that stays
//     inside the data folder and is none of the names the unpack keeps for itself;
//   - a list the checks accept as a whole lands each file on a name of its own, none of them
//     a folder of another;
//   - a bad list, map or packed list is an exception with a message, never a crash.
// Input: the first byte holds switches (bit 0: there is a name map, bit 1: files are stored
// under their stored names, bit 2: the list comes packed); the rest is the name map and the
// list, split at the first NUL byte (or, packed, the LZMA file that holds the list).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "base/file_lists.h"
#include "base/safe_path.h"
#include "core/file_list_unpack.h"
#include "core/unpack_names.h"
#include "resources/lzma_codec.h"

namespace {

namespace fs = std::filesystem;
using namespace AppFramework;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

const std::string kNameMapFile = "md5map.txt";

// A scratch data folder in the working folder (the fuzzer runs in a scratch folder of its own).
const fs::path& DataFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::absolute("fuzz-data-" + std::to_string(getpid()));
    fs::create_directories(f);
    return fs::canonical(f);
  }();
  return folder;
}

void CheckTarget(const std::string& target) {
  Check(IsSafeRelativePath(target), "an accepted target is a safe relative path");
  fs::path full = ConfinedPath(DataFolder(), target);
  fs::path normal = full.lexically_normal();
  fs::path rel = normal.lexically_relative(DataFolder());
  Check(!rel.empty() && *rel.begin() != ".." && rel != ".", "an accepted target stays in the data folder");
  for (const auto& part : rel) Check(part != ".." && part != ".", "no dot segment in an accepted target");
  if (target.find('/') == std::string::npos)
    Check(target != unpack_names::kPendingList && target != unpack_names::kList &&
              target != unpack_names::kPackedList && target != kNameMapFile,
          "an accepted target is not a name the unpack keeps");
}

std::string Unpacked(std::string_view packed) {
  const fs::path in = DataFolder() / "packed.lzma";
  const fs::path out = DataFolder() / "list.txt";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(packed.data(), static_cast<std::streamsize>(packed.size()));
  }
  LzmaFileCodec::DecompressFile(in.string(), out.string());
  std::ifstream f(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t flags = data[0];
  const bool with_map = flags & 1;
  const bool origin_unzip = flags & 2;
  const bool packed = flags & 4;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view map_text, list_text = rest;
  if (with_map) {
    size_t nul = rest.find('\0');
    map_text = rest.substr(0, nul);
    list_text = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
  }

  AppConst::NameMap map;
  if (with_map) {
    try {
      map = ParseNameMap(map_text, kNameMapFile);
      ReverseNameMap(map, map_text, kNameMapFile);
      CheckNameMap(map, kNameMapFile);
    } catch (const FileListError& e) {
      Check(*e.what() != '\0', "a refused map says why");
      return 0;
    }
  }

  std::string list;
  if (packed) {
    try {
      list = Unpacked(list_text);
    } catch (const std::runtime_error& e) {
      Check(*e.what() != '\0', "a refused packed list says why");
      return 0;
    }
  } else {
    list = std::string(list_text);
  }

  PendingFiles files;
  try {
    files = PendingFiles::Parse(list, unpack_names::kPendingList);
  } catch (const FileListError& e) {
    Check(*e.what() != '\0', "a refused list says why");
    return 0;
  }
  PendingFiles again = PendingFiles::Parse(files.Serialize(), unpack_names::kPendingList);
  Check(again.entries() == files.entries(), "a list written back reads the same");

  const AppConst::NameMap* used_map = with_map ? &map : nullptr;
  for (const std::string& path : files.Paths()) {
    try {
      CheckTarget(UnpackTarget(path, used_map, origin_unzip, kNameMapFile, kNameMapFile));
    } catch (const UnsafePathError& e) {
      Check(e.entry() == path || !e.entry().empty(), "a refused path is named");
    } catch (const FileListError&) {
    }
  }
  try {
    CheckUnpackTargets(files.Paths(), used_map, origin_unzip, kNameMapFile, kNameMapFile);
  } catch (const NameCollisionError& e) {
    Check(files.Contains(e.entry()), "a colliding entry is named");
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::set<std::string> targets;
  for (const std::string& path : files.Paths())
    targets.insert(UnpackTarget(path, used_map, origin_unzip, kNameMapFile, kNameMapFile));
  Check(targets.size() == files.size(), "accepted files land on names of their own");
  for (const std::string& target : targets) {
    for (size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1))
      Check(!targets.count(target.substr(0, slash)), "no accepted file is a folder of another");
  }
  return 0;
}
