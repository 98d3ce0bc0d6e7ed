/*
 * Turns bundle names into ids and works out, per id, what a bundle depends on. Results are cached
 * in the entry with the epoch they were made in, so a change of manifest or name map costs two
 * counter steps in Refresh and stale lists are rebuilt when next asked for. ClosureOf walks the
 * lists that Deps builds, while RecordDependencies copies them into a second list that outlives
 * the epoch.
 */
#include "resources/bundle_index.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/app_const.h"
#include "platform/engine/assets/asset.h"

namespace AppFramework {
namespace {

void AddUnique(std::vector<uint32_t>& list, uint32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

std::string BundleIndex::ToStoredName(const std::string& bundlePath) {
  const AppConst::NameMapPtr map = AppConst::path2md5_Map;
  if (!map) return bundlePath;
  auto it = map->find(bundlePath);
  if (it == map->end()) throw std::out_of_range("the name map holds no stored name for '" + bundlePath + "'");
  return it->second;
}

std::string BundleIndex::ToBundlePath(const std::string& storedName) {
  const AppConst::NameMapPtr map = AppConst::md52path_Map;
  if (!map) return storedName;
  auto it = map->find(storedName);
  if (it == map->end()) throw std::out_of_range("the name map holds no bundle path for '" + storedName + "'");
  return it->second;
}

uint32_t BundleIndex::Id(const std::string& storedName) {
  // The next id is the current entry count, so an id is also its index in entries_: with two
  // entries held, a new name gets 2.
  auto [it, added] = ids_.try_emplace(storedName, static_cast<uint32_t>(entries_.size()));
  if (added) {
    entries_.emplace_back();
    entries_.back().name = storedName;
  }
  return it->second;
}

std::optional<uint32_t> BundleIndex::FindId(const std::string& storedName) const {
  auto it = ids_.find(storedName);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

void BundleIndex::Refresh(const engine::AssetBundleManifest* manifest) {
  const int64_t manifest_id = manifest ? manifest->instance_id() : -1;
  const void* path_map = AppConst::path2md5_Map.get();
  const void* stored_map = AppConst::md52path_Map.get();
  if (manifest_id == dep_manifest_ && path_map == dep_path_map_ && stored_map == dep_stored_map_) return;
  dep_manifest_ = manifest_id;
  dep_path_map_ = path_map;
  dep_stored_map_ = stored_map;
  ++dep_epoch_;
  // Moves too, so that a bundle recorded earlier merges its new dependencies at its next record.
  ++record_epoch_;
}

const BundleIndex::Ids& BundleIndex::Deps(uint32_t id, const engine::AssetBundleManifest* manifest) {
  Entry& entry = entries_[id];
  if (entry.deps_epoch == dep_epoch_) return entry.deps;
  Ids deps;
  if (manifest) {
    for (const std::string& path : manifest->GetAllDependencies(ToBundlePath(entry.name))) {
      // Id may append entries here; `entry` stays valid because a deque keeps references when it
      // grows at the end.
      const uint32_t d = Id(ToStoredName(path));
      if (d != id) AddUnique(deps, d);
    }
  }
  entry.deps = std::move(deps);
  // Stamped only after the whole list is built: if a name conversion throws, the old stamp stays
  // and the next call tries again.
  entry.deps_epoch = dep_epoch_;
  return entry.deps;
}

std::shared_ptr<const BundleIndex::Closure> BundleIndex::ClosureOf(uint32_t root,
                                                                   const engine::AssetBundleManifest* manifest) {
  if (entries_[root].closure_epoch == dep_epoch_ && entries_[root].closure) return entries_[root].closure;
  auto closure = std::make_shared<Closure>();
  std::vector<ClosureStep>& steps = closure->steps;
  std::vector<bool> met;
  // The walk keeps its own stack: a long chain of dependencies must not exhaust the native one.
  struct Frame {
    uint32_t step;
    const Ids* deps;  // stable: Deps lists of one epoch stay where they are
    size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](uint32_t id) {
    // Deps can create ids during the walk, so the marks grow with the index.
    if (id >= met.size()) met.resize(std::max<size_t>(id + 1, size()));
    if (met[id]) return;
    met[id] = true;
    const uint32_t k = static_cast<uint32_t>(steps.size());
    // The end k + 1 already fits a step with nothing below it, and stays so when Deps throws.
    steps.push_back({id, k + 1});
    try {
      const Ids& deps = Deps(id, manifest);
      stack.push_back({k, &deps, 0});
    } catch (const std::exception& e) {
      closure->errors.emplace_back(k, e.what());
    }
  };
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.deps->size()) {
      enter((*f.deps)[f.next++]);  // may grow the stack
      continue;
    }
    // All steps below this one are in by now. If A needs B and C, and B needs C, the steps are A,
    // B, C and each end is 3.
    steps[f.step].end = static_cast<uint32_t>(steps.size());
    stack.pop_back();
  }
  Entry& entry = entries_[root];
  entry.closure = std::move(closure);
  entry.closure_epoch = dep_epoch_;
  return entry.closure;
}

// Takes the list as Deps last left it and builds nothing, so call Deps for this epoch first.
void BundleIndex::RecordDependencies(uint32_t id) {
  Entry& entry = entries_[id];
  if (entry.recorded_epoch == record_epoch_) return;
  if (!entry.deps.empty()) {
    entry.has_recorded = true;
    // The usual case, a first record since the lists were cleared, copies the list (its ids
    // are unique already); a list recorded from another epoch's dependencies is merged.
    if (entry.recorded.empty()) {
      entry.recorded = entry.deps;
    } else {
      for (uint32_t d : entry.deps) AddUnique(entry.recorded, d);
    }
  }
  entry.recorded_epoch = record_epoch_;
}

void BundleIndex::ClearRecorded() {
  for (Entry& entry : entries_) {
    entry.has_recorded = false;
    entry.recorded.clear();
  }
  // Without a new epoch, bundles already recorded would return early and stay empty.
  ++record_epoch_;
}

}  // namespace AppFramework
