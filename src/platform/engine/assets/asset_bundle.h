#pragma once
// Resource bundles: zip archives holding an index entry and the asset payloads.
//
// Layout of a bundle archive (format version 1):
//   "bundle.json"  the index, a JSON object:
//                    "format"  1
//                    "name"    the bundle's name (its bundle path, e.g. "res/ui/main.ab.bytes")
//                    "scene"   true for a streamed-scene bundle (holds scenes, not assets)
//                    "assets"  the ordered asset list, each {"name", "kind", "entry"}: the
//                              asset's name, its kind (asset.h, AssetKindName) and the archive
//                              entry that holds its payload
//   payload entries, by kind:
//     text      the bytes, unchanged
//     texture   a PNG or JPEG file, decoded to RGBA8 when the asset is loaded
//     sprite    JSON {"texture": name, "rect": [x, y, w, h], "pivot": [px, py],
//                     "pixelsPerUnit": n}; the texture is a texture asset of the same bundle,
//                     the rectangle lies inside it (texture pixels, y from the bottom), the
//                     pivot is normalised
//     atlas     JSON {"tag": text, "sprites": [names of sprite assets of the same bundle]}
//     material  JSON {"shader": text, "floats": {p: n}, "colors": {p: [r, g, b, a]},
//                     "textures": {p: texture asset name of the same bundle}}
//     template  a JSON object: the prefab description
//     manifest  JSON {"bundles": [{"name", "dependencies": [...], "allDependencies": [...]}]}
//     data      JSON {"type": data type name, "fields": {...}} (scriptable_object.h)
// asset_bundle_writer.h writes this layout.
//
// Loading. A load reads and checks the whole archive at once: its structure (each entry's
// local header against the directory, no overlapping data, no repeated name; InMemoryZip,
// files/zip_directory.h), the index, every payload the index names (sizes and checksums),
// within kMaxBundleBytes. A missing, corrupt or truncated
// file, a damaged index or a missing payload is a bundle that fails to load: nullptr and an
// error line in the log. Assets are made from their payloads when first asked for (LoadAsset,
// LoadAllAssets and their asynchronous forms) and the same object is handed out afterwards.
// Only one bundle of a name can be loaded at a time: a second load is refused with
// "The AssetBundle '<file or name>' can't be loaded because another AssetBundle with the
// same files is already loaded." until the first is unloaded.
//
// Ownership. Loaded bundles belong to the engine's bundle registry until Unload. A bundle's
// assets belong to the bundle: Unload(true) destroys them (handles read absent at once);
// Unload(false) lets the assets already loaded live on (they stay usable; the engine keeps
// them until DestroyOrphanedAssets) and drops the rest. Hold bundles and assets through
// Handle<> when they may be unloaded under you.
//
// Asynchronous forms return an AsyncOperation that completes in a later frame than the one
// that started it (polled by the running engine, or driven with PollOnce when none runs).
// The work is done on the main thread when the operation completes; the result is read from
// the operation. Dropping the last reference to an unfinished operation abandons it.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/task.h"

namespace engine {

namespace bundle_format {
inline constexpr const char* kIndexEntry = "bundle.json";
inline constexpr int kVersion = 1;
}  // namespace bundle_format

// Upper bound of a bundle's payloads, uncompressed, and of its index entry.
inline constexpr uint64_t kMaxBundleBytes = uint64_t{512} << 20;
inline constexpr uint64_t kMaxBundleIndexBytes = uint64_t{64} << 20;

class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle final : public Object {
 public:
  ~AssetBundle() override;
  std::string TypeName() const override { return "AssetBundle"; }
  // Renaming a loaded bundle changes the name that blocks a second load.
  void set_name(std::string name) override;

  // ---- loading bundles
  static AssetBundle* LoadFromFile(const std::filesystem::path& path);
  static AssetBundle* LoadFromMemory(std::span<const uint8_t> bytes);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::filesystem::path path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);

  // Loaded bundles, in load order.
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  // Destroys the assets that Unload(false) left behind.
  static void DestroyOrphanedAssets();

  // ---- this bundle
  // name() is the name from the index (the bundle's path as the build named it).
  bool isStreamedSceneAssetBundle() const { return scene_; }
  // One name per asset, in index order, as stored (a texture and its sprite share a name).
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view name) const;

  // The first asset in index order whose name matches (ASCII case ignored) and, when given,
  // whose kind is `kind`; null when there is none or it cannot be made (an error line then).
  // A streamed-scene bundle gives null with an error line.
  Asset* LoadAsset(std::string_view name, std::optional<AssetKind> kind = std::nullopt);
  template <class T>
  T* LoadAsset(std::string_view name) {
    return static_cast<T*>(LoadAsset(name, T::kKind));
  }
  // Every asset (of the kind, when given) in index order; those that cannot be made are left
  // out (an error line each). A streamed-scene bundle gives none, with an error line.
  std::vector<Asset*> LoadAllAssets(std::optional<AssetKind> kind = std::nullopt);
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name,
                                                     std::optional<AssetKind> kind = std::nullopt);
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(std::optional<AssetKind> kind = std::nullopt);

  // Removes the bundle from the registry and destroys it (this object included: do not use
  // it afterwards). With `unloadAllLoadedObjects` its loaded assets are destroyed too.
  void Unload(bool unloadAllLoadedObjects);

 private:
  struct Entry;
  struct Parsed;
  friend class AssetBundleCreateRequest;

  explicit AssetBundle(Parsed parsed);
  // Parses and checks an archive; null with the reason in `error`.
  static std::unique_ptr<AssetBundle> Parse(std::span<const uint8_t> bytes, std::string* error);
  // `*no_file`: the path names no regular file (then nothing was read).
  static std::unique_ptr<AssetBundle> ParseFile(const std::filesystem::path& path, std::string* error,
                                                bool* no_file);
  // Registers a parsed bundle, refusing a name already loaded (`label` names it in the log).
  static AssetBundle* Register(std::unique_ptr<AssetBundle> bundle, const std::string& label);
  static AssetBundle* LoadFileNow(const std::filesystem::path& path);
  static AssetBundle* LoadMemoryNow(std::span<const uint8_t> bytes);

  Asset* Make(size_t index);
  std::optional<size_t> Find(std::string_view name, std::optional<AssetKind> kind) const;

  std::vector<Entry> entries_;
  bool scene_ = false;
  bool destroy_assets_ = false;  // set by Unload(true) before the destructor runs
};

// The result of LoadFromFileAsync / LoadFromMemoryAsync.
class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  ~AssetBundleCreateRequest() override;
  // The bundle once done; null while loading, when the load failed, or once it is unloaded.
  AssetBundle* assetBundle() const { return bundle_.get(); }

 protected:
  void Poll() override;

 private:
  friend class AssetBundle;
  AssetBundleCreateRequest(std::filesystem::path path, std::vector<uint8_t> bytes, bool from_file);

  std::filesystem::path path_;
  std::vector<uint8_t> bytes_;
  bool from_file_;
  int64_t start_frame_;
  Handle<AssetBundle> bundle_;
};

// The result of LoadAssetAsync / LoadAllAssetsAsync. An unload of the bundle before the
// request completes gives no assets.
class AssetBundleRequest final : public AsyncOperation {
 public:
  ~AssetBundleRequest() override;
  // The first asset loaded, or null.
  Asset* asset() const;
  // Every asset loaded (one for LoadAssetAsync) that is still present.
  std::vector<Asset*> allAssets() const;

 protected:
  void Poll() override;

 private:
  friend class AssetBundle;
  AssetBundleRequest(Handle<AssetBundle> bundle, std::optional<std::string> name,
                     std::optional<AssetKind> kind);

  Handle<AssetBundle> bundle_;
  std::optional<std::string> name_;  // none: all assets
  std::optional<AssetKind> kind_;
  int64_t start_frame_;
  std::vector<Handle<Asset>> assets_;
};

}  // namespace engine
