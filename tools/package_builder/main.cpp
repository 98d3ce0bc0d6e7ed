// gh-package: builds the application package (an .apk zip with the game under "assets/") from
// a game folder. A thin command line over package_builder.h, which documents the package.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "package_builder/package_builder.h"

namespace {

using namespace AppFramework::tools;

constexpr const char* kUsage = R"(usage: gh-package build --input DIR --output FILE [options]

Builds the application package FILE (a zip archive, usually "base.apk") from the game folder
DIR. The package holds, under "assets/": config.json, the background picture, the
LZMA-packed file list "files.txt.zip.bytes" and every listed game file; with --md5-names
also the name map.

  --input DIR            the game folder:
                           config.json     optional: "main_version", "unzip_bg",
                                           "OriginUnzip" and any other keys; not listed
                           <picture>       optional, named by "unzip_bg" (default
                                           "unzip_bg.jpg"); generated when missing
                           lua/**.lua      listed as lua/**.lua.bytes
                           pb/**           masked with the XOR key, listed as
                                           pb/**/<name in lower case>.bytes
                           anything else   listed as it is (bundles under res/, the
                                           manifest StreamingAssets.bytes, ...)
                         Hidden files are skipped; symbolic links are refused.
  --output FILE          the package to write (replaced only once complete).
  --main-version N       "main_version" (0 to 2147483647); required here or in config.json.
  --unzip-bg NAME        "unzip_bg": the picture's name in the folder and in the package.
  --origin-unzip BOOL    "OriginUnzip": true or false (absent: the key is left out, unless
                         config.json has it).
  --md5-names            store the packed list and the listed files under md5(path) and
                         add the name map md5(KEY).bytes.
  --xor                  XOR-mask the packed list and the listed files, each with its stored
                         name as the key (needs --md5-names).
  --list-value KIND      second field of the file-list lines: md5 (default) or size.
  --pbxor-key KEY        the XOR key of the protocol-buffer files, which also names the name
                         map (default: the host's built-in key).
  --archive-parts N      put the game files into one zip archive cut into N parts
                         ("game.zip.001", ...) listed under "unzips" in config.json; the
                         host extracts it on the first start (no --xor).
  --store                store every entry uncompressed.
  --quiet                print nothing on success.

Exit status: 0 built, 1 build failed, 2 usage error.
)";

int Usage(const std::string& error) {
  if (!error.empty()) std::fprintf(stderr, "gh-package: %s\n\n", error.c_str());
  std::fputs(kUsage, error.empty() ? stdout : stderr);
  return error.empty() ? 0 : 2;
}

bool ParseInt(std::string_view text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage({});
  }
  if (argc < 2 || std::string_view(argv[1]) != "build") return Usage("expected the command \"build\"");

  GameFolderOptions folder;
  std::string output;
  bool have_input = false, md5_names = false, xor_mask = false, store = false, quiet = false;
  ListValue list_value = ListValue::Md5;
  int archive_parts = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--md5-names") { md5_names = true; continue; }
    if (arg == "--xor") { xor_mask = true; continue; }
    if (arg == "--store") { store = true; continue; }
    if (arg == "--quiet") { quiet = true; continue; }
    if (arg.rfind("--", 0) != 0) return Usage("unexpected argument \"" + arg + "\"");
    if (arg != "--input" && arg != "--output" && arg != "--main-version" && arg != "--unzip-bg" &&
        arg != "--origin-unzip" && arg != "--list-value" && arg != "--pbxor-key" && arg != "--archive-parts") {
      return Usage("unknown option " + arg);
    }
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--input") {
      folder.folder = value;
      have_input = true;
    } else if (arg == "--output") {
      output = value;
    } else if (arg == "--main-version") {
      int64_t version = 0;
      if (!ParseInt(value, version) || version < 0 || version > 2147483647) {
        return Usage("--main-version needs a whole number from 0 to 2147483647, not \"" + value + "\"");
      }
      folder.main_version = version;
    } else if (arg == "--unzip-bg") {
      folder.unzip_bg = value;
    } else if (arg == "--origin-unzip") {
      if (value != "true" && value != "false") return Usage("--origin-unzip needs true or false, not \"" + value + "\"");
      folder.origin_unzip = value == "true";
    } else if (arg == "--list-value") {
      if (value != "md5" && value != "size") return Usage("--list-value needs md5 or size, not \"" + value + "\"");
      list_value = value == "md5" ? ListValue::Md5 : ListValue::Size;
    } else if (arg == "--archive-parts") {
      int64_t parts = 0;
      if (!ParseInt(value, parts) || parts < 1 || parts > 999) {
        return Usage("--archive-parts needs a whole number from 1 to 999, not \"" + value + "\"");
      }
      archive_parts = static_cast<int>(parts);
    } else {  // --pbxor-key
      if (value.empty()) return Usage("--pbxor-key needs a non-empty key");
      folder.pbxor_key = value;
    }
  }
  if (!have_input || output.empty()) return Usage("--input and --output are required");
  if (xor_mask && !md5_names) return Usage("--xor needs --md5-names: the host reads the masking switch from the name map");
  if (xor_mask && archive_parts > 0) return Usage("--xor does not apply to --archive-parts: the host extracts the archive as it is");

  try {
    PackageInput pkg = LoadGameFolder(folder);
    pkg.md5_names = md5_names;
    pkg.xor_mask = xor_mask;
    pkg.list_value = list_value;
    pkg.compress = !store;
    pkg.archive_parts = archive_parts;
    const PackageContents contents = BuildPackage(pkg, output);
    if (!quiet) {
      std::printf("package %s: %zu files listed, %zu entries%s%s\n", output.c_str(), pkg.files.size(),
                  contents.entries.size(), md5_names ? ", md5 names" : "", xor_mask ? ", masked" : "");
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gh-package: %s\n", e.what());
    return 1;
  }
}
