#pragma once
// Writing resource bundles (the layout is described in asset_bundle.h), from C++ or from a
// folder of loose files (the gh-bundle tool is a thin command line over BuildBundleFolder).
//
//   engine::AssetBundleWriter w("res/ui/main.ab.bytes");
//   w.AddTexture("Logo", engine::EncodePng(image));
//   w.AddSprite("Logo", "Logo");                  // the whole texture
//   w.AddText("config", R"({"speed": 3})");
//   w.WriteFile(folder / w.name());
//
// Assets keep the order in which they are added. References (a sprite's texture, an atlas's
// sprites, a material's textures) name assets of the same bundle and are checked by Build;
// textures are checked by decoding them when added. Bad input throws std::invalid_argument.
//
// Folder builds (BuildBundleFolder):
//   - every folder under the input folder that directly holds files becomes one bundle; its
//     name is the folder's path relative to the input folder, in lower case, with the
//     extension appended ("UI/Main" -> "ui/main.ab.bytes"); files directly in the input
//     folder are refused;
//   - a file's asset name is its file name up to the first "." ("Logo.png" -> "Logo");
//     the kind comes from the extension: .txt .json .lua .bytes -> text; .png .jpg .jpeg ->
//     texture plus a sprite of the whole texture with the same name (pivot in the centre,
//     100 pixels per unit); .atlas.json -> sprite atlas ({"tag": optional, default the asset
//     name, "sprites": [sprite names of the bundle]}); .mat.json -> material ({"shader",
//     "floats", "colors", "textures"}, see asset_bundle.h); .prefab.json -> object template;
//     other extensions are refused;
//   - "deps.txt" in a bundle folder lists the bundle's dependencies, one a line, named like
//     bundle folders ("common" or "common.ab.bytes"; blank lines and lines starting with "#"
//     are skipped); it is not an asset;
//   - files are taken in name order; two assets of one bundle whose names differ only in
//     case, or two folders that name the same bundle, are refused; links are refused;
//   - every bundle file is written to output folder / bundle name, and the manifest bundle
//     (unless the manifest name is empty) to output folder / manifest name, holding the
//     manifest asset "AssetBundleManifest" with every bundle and its dependencies.
// Files are written to a temporary file and renamed, so a failed build leaves no half file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/math.h"

namespace engine {

inline constexpr const char* kManifestAssetName = "AssetBundleManifest";

class AssetBundleWriter {
 public:
  explicit AssetBundleWriter(std::string bundle_name);

  const std::string& name() const { return name_; }
  void SetStreamedSceneBundle(bool scene) { scene_ = scene; }

  void AddText(std::string name, std::string bytes);
  // A PNG or JPEG file as it is stored; refused unless it decodes.
  void AddTexture(std::string name, std::vector<uint8_t> encoded);
  void AddTexture(std::string name, const Image& image, ImageFormat format = ImageFormat::Png);
  // `rect` in texture pixels (y from the bottom), `pivot` normalised.
  void AddSprite(std::string name, std::string texture, SpriteRect rect, Vector2 pivot = {0.5f, 0.5f},
                 float pixels_per_unit = 100);
  // A sprite of the whole texture, which must have been added already.
  void AddSprite(std::string name, std::string texture);
  void AddSpriteAtlas(std::string name, std::string tag, std::vector<std::string> sprites);
  void AddMaterial(std::string name, const MaterialDescription& material);
  // `json`: a JSON object.
  void AddObjectTemplate(std::string name, std::string json);
  // The manifest asset: each bundle with its declared dependencies (closures computed here,
  // see AssetBundleManifest::Resolve).
  void AddManifest(const std::vector<std::pair<std::string, std::vector<std::string>>>& declared,
                   std::string name = kManifestAssetName);
  // A data asset (scriptable_object.h) of a registered data type name, with its fields.
  void AddDataAsset(std::string name, std::string_view type, const nlohmann::json& fields = nlohmann::json::object());
  // An asset with any kind name and payload, not checked: for tests of damaged bundles.
  void AddUnchecked(std::string name, std::string kind, std::string payload);

  // The bundle archive. Throws std::invalid_argument when a reference does not resolve.
  std::vector<uint8_t> Build() const;
  // Build() written to `path` (parent folders created; temporary file, then rename). Throws
  // std::runtime_error when the file cannot be written.
  void WriteFile(const std::filesystem::path& path) const;

 private:
  struct Item {
    std::string name;
    std::string kind;
    std::string extension;  // of the payload entry
    std::string payload;
    bool checked;  // false for AddUnchecked
  };
  void Add(std::string name, AssetKind kind, std::string extension, std::string payload);
  void Check() const;

  std::string name_;
  bool scene_ = false;
  std::vector<Item> items_;
  std::map<std::string, std::pair<int, int>> texture_sizes_;  // lower-cased name -> width, height
};

struct BundleFolderOptions {
  std::filesystem::path input;
  std::filesystem::path output;
  std::string manifest_name = "StreamingAssets.bytes";  // empty: no manifest bundle
  std::string extension = ".ab.bytes";
};

struct BundleFolderResult {
  std::vector<std::string> bundles;  // bundle names, in name order
  std::optional<std::string> manifest;
};

// Throws std::runtime_error naming the offending file or folder.
BundleFolderResult BuildBundleFolder(const BundleFolderOptions& options);

}  // namespace engine
