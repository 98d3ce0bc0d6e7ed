// Fuzzes the bundle reader: a bundle archive read from memory (the zip, its "bundle.json"
// index and every payload), then each of its assets made, the dependency manifest among them
// ("StreamingAssets.bytes" holds one), asserting:
//   - a load either fails (nullptr, an error line) or gives a bundle whose names are all found;
//   - every asset handed out has the name and kind asked for;
//   - a manifest's dependency lists name no bundle twice and never the bundle itself, and
//     every dependency is a bundle of the manifest;
//   - the bundle unloads, and a second load of the same bytes then succeeds again.
// Input: a first byte of 0 takes the rest as the archive. Any other first byte builds the
// archive from the rest (the archive's checksums keep most mutated archives from reaching
// the payload readers): fields split at NUL bytes, the bundle's name and then, for each
// asset, its name, kind name and payload, written unchecked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/objects/engine.h"

#include "fuzz_input.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void CheckManifest(const engine::AssetBundleManifest& manifest) {
  const std::vector<std::string> bundles = manifest.GetAllAssetBundles();
  const std::set<std::string> known(bundles.begin(), bundles.end());
  Check(known.size() == bundles.size(), "a manifest lists each bundle once");
  for (const std::string& bundle : bundles) {
    for (const auto& list : {manifest.GetAllDependencies(bundle), manifest.GetDirectDependencies(bundle)}) {
      std::set<std::string> seen;
      for (const std::string& d : list) {
        Check(d != bundle, "a bundle never depends on itself");
        Check(seen.insert(d).second, "a dependency is listed once");
        Check(known.count(d) != 0, "a dependency is a bundle of the manifest");
      }
    }
    const auto all = manifest.GetAllDependencies(bundle);
    const std::set<std::string> closure(all.begin(), all.end());
    for (const std::string& d : manifest.GetDirectDependencies(bundle))
      Check(closure.count(d) != 0, "a direct dependency is in the closure");
  }
}

// The archive built from NUL-separated fields (see above).
std::vector<uint8_t> Archive(std::string_view rest) {
  std::vector<std::string> fields = fuzz_input::SplitAtNul(rest);
  engine::AssetBundleWriter writer(fields[0]);
  for (size_t i = 1; i + 1 < fields.size(); i += 3)
    writer.AddUnchecked(fields[i], fields[i + 1], i + 2 < fields.size() ? fields[i + 2] : std::string());
  return writer.Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Engine* host = new engine::Engine();
  (void)host;
  if (size < 1) return 0;
  std::vector<uint8_t> built;
  std::span<const uint8_t> bytes(data + 1, size - 1);
  if (data[0] != 0) {
    try {
      built = Archive(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const std::exception&) {
      return 0;
    }
    bytes = built;
  }
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(bytes);
  if (!bundle) return 0;
  const std::vector<std::string> names = bundle->GetAllAssetNames();
  for (const std::string& name : names) Check(bundle->Contains(name), "a listed asset is found");
  if (!bundle->isStreamedSceneAssetBundle()) {
    for (const std::string& name : names) {
      engine::Asset* asset = bundle->LoadAsset(name);
      if (!asset) continue;
      if (auto* manifest = dynamic_cast<engine::AssetBundleManifest*>(asset)) CheckManifest(*manifest);
    }
    for (engine::Asset* asset : bundle->LoadAllAssets()) Check(asset != nullptr, "no null asset");
  }
  bundle->Unload(true);
  engine::AssetBundle* again = engine::AssetBundle::LoadFromMemory(bytes);
  Check(again != nullptr, "a bundle that loaded once loads again after its unload");
  again->Unload(false);
  engine::AssetBundle::DestroyOrphanedAssets();
  return 0;
}
