// Resource bundles: loading 1,000 bundles through ResourceManager, synchronously and through
// the asynchronous queue, against opening the same zip files with libzip and reading every
// entry. The aims, per bundle: at most 1.5 times the libzip time for the synchronous loads, at
// most 1.3 times for the asynchronous queue.
//
// The bundles: 4 text assets of 1 to 4 KiB each (text-like, so they compress as game data
// does). The manifest: a layered graph as games build it: 20 base bundles (shaders, fonts)
// without dependencies, 130 texture and atlas bundles on 3 to 10 base bundles, 250 material
// and prefab bundles on 3 to 10 of the layers below, 600 screen bundles on 3 to 10 of the two
// middle layers. Every bundle is loaded by name in order (its dependencies are mostly loaded
// already, so the later loads only count), with all its assets. The manager's counting walks
// each bundle's whole dependency closure at every load; that is part of what is measured.
//
// Text assets keep the comparison to the bundle work: pictures would add decoding, which
// libzip does not do. Unloading between rounds is not timed. The files stay in the page
// cache after the first round.
//
//   BM_LibzipDirect/checkcons:0    the limit's base: zip_open, every entry read whole
//   BM_LibzipDirect/checkcons:1    the same with the consistency check the engine asks for
//   BM_EngineOnly/async:0|1        the stand-in engine alone, as each manager path uses it
//   BM_ResourceManagerSync/manifest:0|1    LoadAsset(abName, {}) for every bundle, without
//                                  and with the dependency manifest
//   BM_ResourceManagerAsync/manifest:0|1   every bundle queued with a callback in one frame,
//                                  then frames until every request is answered
//   BM_BundleAsyncAgainstLibzip    the asynchronous aim as one comparison: each repetition
//                                  times libzip (checkcons:0) and the asynchronous queue with
//                                  the manifest in thread CPU time; ratio of the medians
// per_bundle is the time per bundle; the aims are Sync/manifest:1 <= 1.5 x checkcons:0 and
// Async/manifest:1 <= 1.3 x checkcons:0. Everything runs on the benchmark's thread, so on a
// loaded machine the CPU column (that thread's CPU time) is the steadier figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "resources/resource_manager.h"
#include "resources/util.h"
#include "comparison.h"

namespace {

using AppFramework::ResourceManager;
using AppFramework::Util;

constexpr int kBundles = 1000;

struct World {
  std::string root;
  std::unique_ptr<engine::Device::Scope> device;
  std::unique_ptr<engine::Engine> engine;
  ResourceManager* rm = nullptr;
  std::unique_ptr<engine::AssetBundleManifest> manifest;
  std::vector<std::string> ab_names;  // what callers pass
  std::vector<std::string> files;     // the bundle files

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gh-bundle-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    device = std::make_unique<engine::Device::Scope>(engine::Device::MakeAndroidPhone(root));
    engine = std::make_unique<engine::Engine>();
    rm = engine->CreateGameObject("GameManager")->AddComponent<ResourceManager>();

    std::mt19937 rng(7);
    const int layers[] = {20, 130, 250, 600};
    std::vector<std::vector<int>> by_layer(4);
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::vector<std::string>>> declared;
    for (int layer = 0; layer < 4; ++layer) {
      // Where a layer's dependencies come from: the base for layer 1, everything below for
      // layer 2, the two middle layers for the screens.
      std::vector<int> pool;
      if (layer == 1) pool = by_layer[0];
      if (layer == 2) {
        pool = by_layer[0];
        pool.insert(pool.end(), by_layer[1].begin(), by_layer[1].end());
      }
      if (layer == 3) {
        pool = by_layer[1];
        pool.insert(pool.end(), by_layer[2].begin(), by_layer[2].end());
      }
      for (int k = 0; k < layers[layer]; ++k) {
        const int index = static_cast<int>(paths.size());
        const std::string ab = "l" + std::to_string(layer) + "/b" + std::to_string(index);
        paths.push_back("res/" + ab + ".ab.bytes");
        ab_names.push_back(ab);
        by_layer[layer].push_back(index);
        std::vector<std::string> deps;
        if (!pool.empty()) {
          std::vector<int> choice = pool;
          std::shuffle(choice.begin(), choice.end(), rng);
          const int n = 3 + static_cast<int>(rng() % 8);  // 3 to 10
          for (int d = 0; d < n && d < static_cast<int>(choice.size()); ++d) deps.push_back(paths[choice[d]]);
        }
        declared.emplace_back(paths.back(), std::move(deps));
      }
    }
    static const char* const kWords[] = {"sprite", "atlas", "button", "panel", "label", "speed",
                                         "level", "reward", "coin", "fish", "score", "path"};
    for (const std::string& path : paths) {
      engine::AssetBundleWriter w(path);
      for (int a = 0; a < 4; ++a) {
        std::string text = "{";
        const size_t size = 1024 + rng() % 3072;
        while (text.size() < size) {
          text += "\"" + std::string(kWords[rng() % 12]) + std::to_string(rng() % 100) +
                  "\": " + std::to_string(rng() % 100000) + ", ";
        }
        w.AddText("asset" + std::to_string(a), text + "}");
      }
      files.push_back(Util::DataPath() + path);
      w.WriteFile(files.back());
    }
    manifest = std::make_unique<engine::AssetBundleManifest>("AssetBundleManifest",
                                                             engine::AssetBundleManifest::Resolve(declared));
    rm->assetBundleManifest = manifest.get();
  }
  ~World() {
    engine.reset();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    device.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void PerBundle(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kBundles);
  state.counters["per_bundle"] =
      benchmark::Counter(kBundles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResourceManagerSync(benchmark::State& state) {
  World& w = TheWorld();
  w.rm->assetBundleManifest = state.range(0) ? w.manifest.get() : nullptr;
  for (auto _ : state) {
    for (const std::string& ab : w.ab_names) {
      auto assets = w.rm->LoadAsset(ab, std::vector<std::string>{});
      if (!assets || assets->size() != 4) state.SkipWithError("a bundle did not load");
    }
    state.PauseTiming();
    w.rm->UnloadAllLoadedAssetBundles(true);
    state.ResumeTiming();
  }
  PerBundle(state);
}

// Every bundle queued with a callback in one frame, then frames until every request is
// answered; false when some request was not.
bool LoadAllAsync(World& w) {
  int answered = 0;
  for (const std::string& ab : w.ab_names) {
    w.rm->LoadAsset(ab, std::vector<std::string>{}, [&answered](const ResourceManager::AssetList& assets) {
      if (assets.size() == 4) ++answered;
    });
  }
  for (int frames = 0; answered < kBundles && frames < 100; ++frames) w.engine->Step(0);
  return answered == kBundles;
}

void BM_ResourceManagerAsync(benchmark::State& state) {
  World& w = TheWorld();
  w.rm->assetBundleManifest = state.range(0) ? w.manifest.get() : nullptr;
  for (auto _ : state) {
    if (!LoadAllAsync(w)) state.SkipWithError("not every request was answered");
    state.PauseTiming();
    w.rm->UnloadAllLoadedAssetBundles(true);
    state.ResumeTiming();
  }
  PerBundle(state);
}

// Opens each file with libzip and reads every entry whole (`flags` ZIP_CHECKCONS adds the
// consistency check the engine asks libzip for); false when a read failed.
bool ReadAllWithLibzip(const World& w, int flags) {
  std::vector<char> buffer;
  bool ok = true;
  for (const std::string& file : w.files) {
    int error = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY | flags, &error);
    if (!za) return false;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      zip_stat_t st;
      zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
      buffer.resize(static_cast<size_t>(st.size));
      zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
      ok &= f && zip_fread(f, buffer.data(), st.size) == static_cast<zip_int64_t>(st.size);
      if (f) zip_fclose(f);
      benchmark::DoNotOptimize(buffer.data());
    }
    zip_discard(za);
  }
  return ok;
}

void BM_LibzipDirect(benchmark::State& state) {
  World& w = TheWorld();
  const int flags = state.range(0) ? ZIP_CHECKCONS : 0;
  for (auto _ : state) {
    if (!ReadAllWithLibzip(w, flags)) state.SkipWithError("a libzip read failed");
  }
  PerBundle(state);
}

// The comparison (comparison.h): each iteration (a repetition) reads every bundle with libzip
// (libzip_us, per bundle) and loads every bundle through ResourceManager's asynchronous queue
// with the manifest (async_us, per bundle); ratio is the median async over the median libzip.
// Unloading between repetitions is not timed.
void BM_BundleAsyncAgainstLibzip(benchmark::State& state) {
  World& w = TheWorld();
  w.rm->assetBundleManifest = w.manifest.get();
  bench::Comparison cmp(state, kBundles * 1000.0);  // microseconds per bundle
  bool ok = true;
  for (auto _ : state) {
    cmp.Time("libzip_us", [&] { ok &= ReadAllWithLibzip(w, 0); });
    cmp.Time("async_us", [&] { ok &= LoadAllAsync(w); });
    w.rm->UnloadAllLoadedAssetBundles(true);
  }
  if (!ok) state.SkipWithError("a load failed");
  cmp.Report("async_us", "libzip_us");
}

// The stand-in engine's own share, without the manager: the same files made into bundles
// with all their assets, as the manager's two paths do it (read whole and created from
// memory; or loaded from the file asynchronously, then the assets asynchronously).
void BM_EngineOnly(benchmark::State& state) {
  World& w = TheWorld();
  const bool async = state.range(0) != 0;
  std::vector<engine::AssetBundle*> loaded;
  for (auto _ : state) {
    if (async) {
      std::vector<std::shared_ptr<engine::AssetBundleCreateRequest>> ops;
      for (const std::string& file : w.files) ops.push_back(engine::AssetBundle::LoadFromFileAsync(file));
      w.engine->Step(0);
      std::vector<std::shared_ptr<engine::AssetBundleRequest>> assets;
      for (auto& op : ops) {
        if (!op->assetBundle()) state.SkipWithError("a bundle did not load");
        else assets.push_back(op->assetBundle()->LoadAllAssetsAsync());
        loaded.push_back(op->assetBundle());
      }
      w.engine->Step(0);
      for (auto& a : assets) {
        if (a->allAssets().size() != 4) state.SkipWithError("a bundle's assets did not load");
      }
    } else {
      for (const std::string& file : w.files) {
        std::vector<uint8_t> bytes(std::filesystem::file_size(file));
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("read failed");
        if (f) std::fclose(f);
        engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bytes);
        if (!b || b->LoadAllAssets().size() != 4) state.SkipWithError("a bundle did not load");
        loaded.push_back(b);
      }
    }
    state.PauseTiming();
    for (auto* b : loaded) {
      if (b) b->Unload(true);
    }
    loaded.clear();
    state.ResumeTiming();
  }
  PerBundle(state);
}

BENCHMARK(BM_LibzipDirect)->ArgName("checkcons")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineOnly)->ArgName("async")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResourceManagerSync)->ArgName("manifest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResourceManagerAsync)->ArgName("manifest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BundleAsyncAgainstLibzip)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
