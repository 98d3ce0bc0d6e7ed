// gh-bundle: builds resource bundles and their dependency manifest from a folder of loose
// files. A thin command line over engine::BuildBundleFolder (asset_bundle_writer.h).
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "platform/engine/assets/asset_bundle_writer.h"

namespace {

constexpr const char* kUsage = R"(usage: gh-bundle build --input DIR --output DIR [--manifest NAME] [--ext EXT]

Builds one resource bundle per folder of DIR that directly holds files, and the dependency
manifest bundle.

  --input DIR      folder of bundle folders. A bundle's name is its folder's path below DIR,
                   in lower case, with EXT appended ("UI/Main" -> "ui/main.ab.bytes").
                   Files directly in DIR are refused; hidden files (".name") are skipped.
  --output DIR     where the bundle files go: DIR/<bundle name>, sub-folders created.
  --manifest NAME  file and bundle name of the manifest bundle (default
                   "StreamingAssets.bytes"); it holds the asset "AssetBundleManifest" that
                   lists every bundle and its dependencies. An empty NAME writes none.
  --ext EXT        bundle file extension (default ".ab.bytes").

Files of a bundle folder, by extension (asset name: the file name up to its first "."):
  .txt .json .lua .bytes   text asset (bytes unchanged)
  .png .jpg .jpeg          texture, plus a sprite of the whole texture of the same name
  .atlas.json              sprite atlas: {"tag": "name" (default: the asset name),
                                          "sprites": ["sprite name", ...]}
  .mat.json                material: {"shader": "name", "floats": {"_P": 1.0},
                                      "colors": {"_Color": [r, g, b, a]},
                                      "textures": {"_MainTex": "texture name"}}
  .prefab.json             object template (a JSON object, stored as it is)
  deps.txt                 the bundle's dependencies, one bundle a line, named like bundle
                           folders ("common" or "common.ab.bytes"); "#" starts a comment line
Other extensions are refused. Atlas sprites and material textures name assets of the same
bundle. Nothing is written unless every bundle builds.

Exit status: 0 built, 1 build failed, 2 usage error.
)";

int Usage(const char* error) {
  if (error) std::fprintf(stderr, "gh-bundle: %s\n\n", error);
  std::fputs(kUsage, error ? stderr : stdout);
  return error ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) return Usage(nullptr);
  if (argc < 2 || std::string_view(argv[1]) != "build") return Usage("expected the command \"build\"");

  engine::BundleFolderOptions options;
  bool have_input = false, have_output = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(nullptr);
    if (i + 1 >= argc) return Usage(("missing value after " + std::string(arg)).c_str());
    const char* value = argv[++i];
    if (arg == "--input") {
      options.input = value;
      have_input = true;
    } else if (arg == "--output") {
      options.output = value;
      have_output = true;
    } else if (arg == "--manifest") {
      options.manifest_name = value;
    } else if (arg == "--ext") {
      options.extension = value;
    } else {
      return Usage(("unknown option " + std::string(arg)).c_str());
    }
  }
  if (!have_input || !have_output) return Usage("--input and --output are required");

  try {
    const engine::BundleFolderResult result = engine::BuildBundleFolder(options);
    for (const auto& name : result.bundles) std::printf("bundle %s\n", name.c_str());
    if (result.manifest) std::printf("manifest %s\n", result.manifest->c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gh-bundle: %s\n", e.what());
    return 1;
  }
}
