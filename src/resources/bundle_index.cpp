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
  ++record_epoch_;
}

const BundleIndex::Ids& BundleIndex::Deps(uint32_t id, const engine::AssetBundleManifest* manifest) {
  Entry& entry = entries_[id];
  if (entry.deps_epoch == dep_epoch_) return entry.deps;
  Ids deps;
  if (manifest) {
    for (const std::string& path : manifest->GetAllDependencies(ToBundlePath(entry.name))) {
      const uint32_t d = Id(ToStoredName(path));
      if (d != id) AddUnique(deps, d);
    }
  }
  entry.deps = std::move(deps);
  entry.deps_epoch = dep_epoch_;
  return entry.deps;
}

void BundleIndex::RecordDependencies(uint32_t id) {
  Entry& entry = entries_[id];
  if (entry.recorded_epoch == record_epoch_) return;
  if (!entry.deps.empty()) {
    entry.has_recorded = true;
    for (uint32_t d : entry.deps) AddUnique(entry.recorded, d);
  }
  entry.recorded_epoch = record_epoch_;
}

void BundleIndex::ClearRecorded() {
  for (Entry& entry : entries_) {
    entry.has_recorded = false;
    entry.recorded.clear();
  }
  ++record_epoch_;
}

}  // namespace AppFramework
