#pragma once
// BundleIndex: the resource manager's index of bundles by stored name.
//
//   BundleIndex index;
//   index.Refresh(manifest);                      // a new epoch when the manifest or a name map changed
//   const uint32_t a = index.Id("res/ui/a.ab.bytes");
//   for (uint32_t d : index.Deps(a, manifest)) ...  // the manifest's dependencies, as ids
//   index.RecordDependencies(a);                  // what an unload will walk
//
// Every stored name met gets a small id for the life of the index; ids are never reused, so
// the callers' per-bundle state can live in arrays by id and walks over dependency closures
// can mark bundles in a bit set instead of hashing names.
//
// Two lists per bundle:
//   Deps      the manifest's full dependency list turned into stored names (unique, never the
//             bundle itself). Made on first use in each dependency epoch; the epoch moves when
//             Refresh sees another manifest or another name map (a map is published once and
//             not edited in place), so the lists are not remade at every load.
//   Recorded  the dependencies recorded at load time, which unloading walks. RecordDependencies
//             adds the bundle's current Deps once per record epoch; that epoch moves with the
//             dependency epoch and when ClearRecorded empties every list.
//
// The closure of a bundle: the order in which an asynchronous load visits the bundle and its
// dependencies, made once per bundle and dependency epoch (the manifest does not change within
// one), so that each load walks a flat list instead of the dependency graph.
//
// The name rule's two conversions live here too, as the index is keyed by stored name:
// ToStoredName maps a bundle path through AppConst::path2md5_Map, ToBundlePath back through
// AppConst::md52path_Map (each the identity while its map is unset; a name the map lacks
// throws std::out_of_range).
// Main thread only, like its owner.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class AssetBundleManifest;
}

namespace AppFramework {

class BundleIndex {
 public:
  using Ids = std::vector<uint32_t>;

  static std::string ToStoredName(const std::string& bundlePath);
  static std::string ToBundlePath(const std::string& storedName);

  // The id of a stored name, made on first use.
  uint32_t Id(const std::string& storedName);
  std::optional<uint32_t> FindId(const std::string& storedName) const;
  const std::string& Name(uint32_t id) const { return entries_[id].name; }
  // Ids run from 0 to size() - 1.
  uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }

  // Starts a new dependency epoch when the manifest (by instance id; null: none) or a name map
  // was replaced since the last call.
  void Refresh(const engine::AssetBundleManifest* manifest);
  // The manifest's dependency list of a bundle, as ids (built on first use per epoch; empty
  // without a manifest). The reference stays valid until the next Deps of the same id in a
  // later epoch.
  const Ids& Deps(uint32_t id, const engine::AssetBundleManifest* manifest);
  // Adds the bundle's current Deps to its recorded list (once per record epoch).
  void RecordDependencies(uint32_t id);
  // Whether the bundle has a recorded list (it stays, possibly empty, until ClearRecorded).
  bool HasRecorded(uint32_t id) const { return entries_[id].has_recorded; }
  const Ids& Recorded(uint32_t id) const { return entries_[id].recorded; }
  // Empties every recorded list and starts a new record epoch.
  void ClearRecorded();

  // The bundles of a dependency closure in the order a depth-first walk of the Deps lists
  // meets them, the bundle first, each once (cycles included). `end` is the step after the
  // last one reached through the bundle (the bundles first met below it). A bundle whose Deps
  // failed (a name map lacking a name) has its error and nothing below it.
  struct ClosureStep {
    uint32_t id;
    uint32_t end;
  };
  struct Closure {
    std::vector<ClosureStep> steps;
    std::vector<std::pair<uint32_t, std::string>> errors;  // (step, message), in step order
  };
  // Made on first use per dependency epoch; shared, so that a walk keeps the closure it began
  // with whatever runs meanwhile.
  std::shared_ptr<const Closure> ClosureOf(uint32_t id, const engine::AssetBundleManifest* manifest);

  uint64_t dep_epoch() const { return dep_epoch_; }
  uint64_t record_epoch() const { return record_epoch_; }

 private:
  struct Entry {
    std::string name;
    Ids deps;
    uint64_t deps_epoch = 0;      // the dep_epoch_ `deps` was made for
    bool has_recorded = false;
    Ids recorded;
    uint64_t recorded_epoch = 0;  // the record_epoch_ in which `deps` went into `recorded`
    std::shared_ptr<const Closure> closure;
    uint64_t closure_epoch = 0;   // the dep_epoch_ `closure` was made for
  };

  std::deque<Entry> entries_;  // by id; a deque, so references stay valid as it grows
  std::unordered_map<std::string, uint32_t> ids_;
  // What the dependency lists were made from: the manifest's instance id and the name maps.
  int64_t dep_manifest_ = -1;
  const void* dep_path_map_ = nullptr;
  const void* dep_stored_map_ = nullptr;
  uint64_t dep_epoch_ = 1;
  uint64_t record_epoch_ = 1;
};

}  // namespace AppFramework
