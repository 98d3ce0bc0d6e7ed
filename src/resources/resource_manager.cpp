#include "resources/resource_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>

#include "base/app_const.h"
#include "base/safe_path.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/util.h"

namespace AppFramework {
namespace {

using engine::AssetBundle;
using engine::Log;

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The built-in text resource that stands for a bundle: its stored name without the ".bytes"
// suffix (a name shorter than the suffix is taken whole).
std::string BuiltinName(const std::string& stored_name) {
  constexpr size_t kSuffix = 6;  // ".bytes"
  return stored_name.size() < kSuffix ? stored_name : stored_name.substr(0, stored_name.size() - kSuffix);
}

// The file of a stored name inside `folder`; nothing when the name (from the name map or the
// manifest) would leave it, which is logged. `regular_file`, when given, tells whether the
// file is there (from the confinement's own look at it).
std::optional<std::string> FileWithin(const std::string& folder, const std::string& stored,
                                      bool* regular_file = nullptr, std::string_view checked_folders = {}) {
  try {
    return ConfinedPath(folder, stored, regular_file, checked_folders).string();
  } catch (const UnsafePathError& e) {
    Log::Error(std::string("the bundle name is refused: ") + e.what());
    return std::nullopt;
  }
}

// The whole file when `path` names a regular file (`*exists` says whether it does); nothing
// when there is none or it cannot be read.
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path, bool* exists) {
  *exists = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  *exists = true;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + 4096);  // grew since fstat, or at the end
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Releases the Lua handles of requests that will never be answered; their callbacks are not
// called.
void DropRequests(std::vector<ResourceManager::LoadRequest>& requests, size_t from = 0) {
  for (size_t i = from; i < requests.size(); ++i) {
    requests[i].func.Dispose();
    requests[i].callback = nullptr;
  }
}

// Errors of the steps that stand for separate tasks are logged like a failing task's and do
// not stop the caller.
void LogTaskError(const engine::Component& owner, const char* step, const std::string& what) {
  Log::Exception(owner.TypeName() + "." + step + " on '" + owner.name() + "': " + what);
}
void LogTaskError(const engine::Component& owner, const char* step, const std::exception& e) {
  LogTaskError(owner, step, std::string(e.what()));
}

}  // namespace

ResourceManager::ResourceManager() : loads_in_flight_(std::make_shared<InFlightIds>()) {}

ResourceManager::~ResourceManager() = default;

void ResourceManager::OnDestroy() {
  StopAllCoroutines();
  UnloadAllLoadedAssetBundles(true);
  for (auto& [name, requests] : load_requests_) DropRequests(requests);
  load_requests_.clear();
  for (BundleState& state : states_) state.queued = false;
  ManagerSingleton::OnDestroy();
}

// ---- the name rule

std::string ResourceManager::ToStoredName(const std::string& bundlePath) {
  return BundleIndex::ToStoredName(bundlePath);
}

std::string ResourceManager::ToBundlePath(const std::string& storedName) {
  return BundleIndex::ToBundlePath(storedName);
}

std::optional<std::string> ResourceManager::GetRealAssetPath(std::string_view path) const {
  if (path.size() == 4 + AppConst::Dependence_file.size() && path.starts_with("Res/") &&
      path.substr(4) == AppConst::Dependence_file) {
    return ToStoredName(AppConst::Dependence_file);
  }
  std::string p = engine::AsciiLower(path);
  if (!EndsWith(p, AppConst::ExtName)) p += AppConst::ExtName;
  if (p.find('/') != std::string::npos) return ToStoredName(p);
  if (const engine::AssetBundleManifest* manifest = assetBundleManifest.get()) {
    for (const std::string& bundle : manifest->GetAllAssetBundles()) {
      const size_t slash = bundle.rfind('/');
      const std::string_view file =
          slash == std::string::npos ? std::string_view(bundle) : std::string_view(bundle).substr(slash + 1);
      if (file == p) return ToStoredName(bundle);
    }
  }
  Log::Error("GetRealAssetPath Error:>>" + p);
  return std::nullopt;
}

// ---- the queue's lists and the read-only views

void ResourceManager::AddWaiting(uint32_t s, uint32_t d) {
  BundleState& waiter = State(s);
  const uint32_t slot = static_cast<uint32_t>(waiter.waitingFor.size());
  waiter.waitingFor.push_back(d);
  ++waiter.pending;
  if (d == s) waiter.selfPending = true;
  BundleState& info = State(d);
  info.hasWaitedBy = true;
  info.waitedBy.push_back({s, slot, waiter.generation});
}

void ResourceManager::RemoveRecord(uint32_t id) {
  BundleState& state = State(id);
  state.record.reset();
  state.waiting = false;
  state.waitingFor.clear();
  state.pending = 0;
  state.selfPending = false;
  ++state.generation;
}

ResourceManager::ByStoredName<std::shared_ptr<ResourceManager::LoadedBundle>> ResourceManager::loadedBundles() const {
  ByStoredName<std::shared_ptr<LoadedBundle>> out;
  for (uint32_t id = 0; id < states_.size(); ++id) {
    if (states_[id].record) out.emplace(index_.Name(id), states_[id].record);
  }
  return out;
}

const ResourceManager::LoadedBundle* ResourceManager::FindLoadedBundle(const std::string& storedName) const {
  const std::optional<uint32_t> id = index_.FindId(storedName);
  return id ? Record(*id).get() : nullptr;
}

ResourceManager::ByStoredName<ResourceManager::NameList> ResourceManager::waitingFor() const {
  ByStoredName<NameList> out;
  for (uint32_t id = 0; id < states_.size(); ++id) {
    if (!states_[id].waiting) continue;
    NameList& names = out[index_.Name(id)];
    for (uint32_t d : states_[id].waitingFor) {
      if (d != kCameIn) names.push_back(index_.Name(d));
    }
  }
  return out;
}

ResourceManager::ByStoredName<ResourceManager::NameList> ResourceManager::dependenciesOf() const {
  ByStoredName<NameList> out;
  for (uint32_t id = 0; id < index_.size(); ++id) {
    if (!index_.HasRecorded(id)) continue;
    NameList& names = out[index_.Name(id)];
    for (uint32_t d : index_.Recorded(id)) names.push_back(index_.Name(d));
  }
  return out;
}

ResourceManager::ByStoredName<ResourceManager::NameList> ResourceManager::waitedBy() const {
  ByStoredName<NameList> out;
  for (uint32_t id = 0; id < states_.size(); ++id) {
    if (!states_[id].hasWaitedBy) continue;
    NameList& names = out[index_.Name(id)];
    for (const Waiter& w : states_[id].waitedBy) {
      if (Live(w, id)) names.push_back(index_.Name(w.id));
    }
  }
  return out;
}

// ---- synchronous loads

AssetBundle* ResourceManager::LoadBundleAndDependencies(uint32_t id, Marks& visited) {
  if (!visited.Insert(id)) return nullptr;
  const std::string& s = index_.Name(id);
  BundleState& state = State(id);
  if (!state.record) state.record = std::make_shared<LoadedBundle>();
  // Held by value: a record is shared with the tasks that load it.
  const std::shared_ptr<LoadedBundle> record = state.record;
  ++record->refCount;

  // Dependencies before the bundle itself. Nothing here runs callbacks, so the list stays
  // as it is during the walk; it is read by position all the same.
  if (assetBundleManifest.get()) {
    const Ids& deps = Deps(id);
    index_.RecordDependencies(id);
    for (size_t k = 0; k < deps.size(); ++k) LoadBundleAndDependencies(deps[k], visited);
  }

  if (!record->bundle.get() && record->exists) {
    bool found = true;
    AssetBundle* bundle = nullptr;
    bool is_file = false;
    const std::optional<std::string> path = FileWithin(Util::DataPath(), s);
    std::optional<std::vector<uint8_t>> bytes;
    if (path) bytes = ReadRegularFile(*path, &is_file);
    if (!path) {
      found = false;
    } else if (is_file) {
      if (bytes) bundle = AssetBundle::LoadFromMemory(*bytes);
    } else if (auto text = engine::TextResources::Load(BuiltinName(s))) {
      bundle = AssetBundle::LoadFromMemory(AsBytes(*text));
    } else {
      found = false;
    }
    if (bundle) {
      record->bundle = bundle;
    } else {
      // Missing, or there but unusable: not tried again until an unload removes the record,
      // so asynchronous requests on it are answered instead of waiting for a load.
      record->exists = false;
      Log::Error(s + (found ? "->资源加载失败" : "->资源不存在"));
    }
  }
  return record->bundle.get();
}

AssetBundle* ResourceManager::LoadSync(std::string_view abName) {
  const std::optional<std::string> s = GetRealAssetPath("Res/" + std::string(abName));
  if (!s) return nullptr;
  index_.Refresh(assetBundleManifest.get());
  Marks visited;
  return LoadBundleAndDependencies(index_.Id(*s), visited);
}

std::optional<ResourceManager::AssetList> ResourceManager::LoadAsset(std::string_view abName,
                                                                     const std::vector<std::string>& names) {
  AssetBundle* bundle = LoadSync(abName);
  if (!bundle) return std::nullopt;
  AssetList out;
  if (!names.empty()) {
    out.reserve(names.size());
    for (const std::string& name : names) out.push_back(bundle->LoadAsset(engine::AsciiLower(name)));
  } else if (!bundle->isStreamedSceneAssetBundle()) {
    out = bundle->LoadAllAssets();
  }
  return out;
}

std::optional<ResourceManager::AssetList> ResourceManager::LoadAllAssets(std::string_view abName) {
  AssetBundle* bundle = LoadSync(abName);
  if (!bundle) return std::nullopt;
  return bundle->LoadAllAssets();
}

engine::Asset* ResourceManager::StaticLoadAsset(std::string_view abName,
                                                const std::optional<std::string>& assetFileName) {
  ResourceManager* rm = Instanse();
  if (!rm) throw std::logic_error("ResourceManager.StaticLoadAsset: no ResourceManager is installed");
  std::string name;
  if (assetFileName && !assetFileName->empty()) {
    name = assetFileName->substr(0, assetFileName->find('.'));  // npos: the whole name
  } else {
    const size_t slash = abName.rfind('/');
    std::string_view file = slash == std::string_view::npos ? abName : abName.substr(slash + 1);
    const size_t dot = file.rfind('.');
    name = std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
  }
  const std::optional<AssetList> assets = rm->LoadAsset(abName, std::vector<std::string>{name});
  if (!assets || assets->empty()) return nullptr;
  return assets->front();
}

std::optional<ResourceManager::AssetList> ResourceManager::StaticLoadAllAssets(std::string_view abName) {
  ResourceManager* rm = Instanse();
  if (!rm) throw std::logic_error("ResourceManager.StaticLoadAllAssets: no ResourceManager is installed");
  return rm->LoadAllAssets(abName);
}

// ---- unloading

std::vector<std::string> ResourceManager::UnloadAssetBundleByName(std::string_view name, bool unloadAll) {
  std::vector<std::string> result;
  Visited visited;
  UnloadStep(std::string(name), true, unloadAll, visited, result);
  return result;
}

void ResourceManager::UnloadStep(std::string n, bool topLevel, bool unloadAll, Visited& visited,
                                 std::vector<std::string>& result) {
  if (topLevel) n = "res/" + n;
  const std::optional<std::string> found = GetRealAssetPath(n);
  if (!found) return;
  const std::string s = *found;
  if (!visited.insert(s).second) return;
  // A name never loaded or queued has no record, no requests and no dependencies.
  const std::optional<uint32_t> id = index_.FindId(s);
  if (!id) return;

  if (const std::shared_ptr<LoadedBundle> record = Record(*id)) {
    if (--record->refCount <= 0) {
      result.push_back(ToBundlePath(s));
      if (AssetBundle* bundle = record->bundle.get()) bundle->Unload(unloadAll);
      record->bundle.reset();
      record->refCount = 0;
      RemoveRecord(*id);
    }
  }
  if (auto q = load_requests_.find(s); q != load_requests_.end()) {
    std::vector<LoadRequest> dropped = std::move(q->second);
    load_requests_.erase(q);
    State(*id).queued = false;
    DropRequests(dropped);
  }
  // A copy: the steps below may record more.
  const Ids deps = index_.Recorded(*id);
  for (uint32_t d : deps) UnloadStep(ToBundlePath(index_.Name(d)), false, unloadAll, visited, result);
}

void ResourceManager::UnloadAllLoadedAssetBundles(bool unloadAll) {
  std::vector<std::shared_ptr<LoadedBundle>> records;
  for (BundleState& state : states_) {
    if (state.record) records.push_back(std::move(state.record));
    state.record.reset();
    state.waiting = false;
    state.waitingFor.clear();
    state.pending = 0;
    state.selfPending = false;
    ++state.generation;
    state.hasWaitedBy = false;
    state.waitedBy.clear();
  }
  index_.ClearRecorded();
  for (auto& record : records) {
    if (AssetBundle* bundle = record->bundle.get()) bundle->Unload(unloadAll);
    record->bundle.reset();
  }
}

void ResourceManager::UnloadUnusedAssets() { engine::Device::Current().UnloadUnusedAssets(); }

// ---- asynchronous loads

void ResourceManager::LoadAsset(std::string_view abName, const std::string& name, AssetsCallback callback) {
  Queue(abName, LoadRequest{{name}, {}, std::move(callback)});
}

void ResourceManager::LoadAsset(std::string_view abName, std::vector<std::string> names, AssetsCallback callback) {
  Queue(abName, LoadRequest{std::move(names), {}, std::move(callback)});
}

void ResourceManager::LoadAsset(std::string_view abName, std::vector<std::string> names, luart::LuaFunction func) {
  Queue(abName, LoadRequest{std::move(names), std::move(func), {}});
}

void ResourceManager::Queue(std::string_view abName, LoadRequest request) {
  const std::optional<std::string> s = GetRealAssetPath("Res/" + std::string(abName));
  if (!s) {
    std::vector<LoadRequest> dropped;
    dropped.push_back(std::move(request));
    DropRequests(dropped);
    return;
  }
  load_requests_[*s].push_back(std::move(request));
  try {
    const uint32_t id = index_.Id(*s);
    State(id).queued = true;
    index_.Refresh(assetBundleManifest.get());
    LoadAssetBundle(id);
  } catch (const std::exception& e) {
    LogTaskError(*this, "LoadAssetBundle", e);
  }
}

// The steps of one request over the bundle's closure, as the depth-first walk of the
// dependency lists takes them: each bundle is registered when the walk reaches it, and its
// load begins once everything below it has begun. An error of a bundle's step is logged and
// the walk goes on with the next bundle not below it (the error ends that bundle's part of the
// walk, as a failing task would).
void ResourceManager::LoadAssetBundle(uint32_t root) {
  // Held: the callbacks that the steps below may run can start another epoch.
  const std::shared_ptr<const BundleIndex::Closure> closure = index_.ClosureOf(root, assetBundleManifest.get());
  const std::vector<BundleIndex::ClosureStep>& steps = closure->steps;
  const auto& errors = closure->errors;
  size_t next_error = 0;
  // Registered bundles whose load has not begun, innermost last.
  std::vector<uint32_t> open;
  auto begin_loads_ending_at = [&](size_t i) {
    while (!open.empty() && steps[open.back()].end <= i) {
      const uint32_t id = steps[open.back()].id;
      open.pop_back();
      try {
        BeginBundleLoad(id);
      } catch (const std::exception& e) {
        LogTaskError(*this, "LoadAssetBundle", e);
      }
    }
  };
  for (size_t i = 0; i < steps.size();) {
    begin_loads_ending_at(i);
    while (next_error < errors.size() && errors[next_error].first < i) ++next_error;
    if (next_error < errors.size() && errors[next_error].first == i) {
      LogTaskError(*this, "LoadAssetBundle", errors[next_error].second);
      i = steps[i].end;
      continue;
    }
    try {
      RegisterWaiting(steps[i].id);
      open.push_back(static_cast<uint32_t>(i));
      ++i;
    } catch (const std::exception& e) {
      LogTaskError(*this, "LoadAssetBundle", e);
      i = steps[i].end;
    }
  }
  begin_loads_ending_at(steps.size());
}

void ResourceManager::RegisterWaiting(uint32_t id) {
  BundleState& info = State(id);
  if (!info.waiting) {
    // A new list: the bundle, then its dependencies (unique, never the bundle itself).
    const Ids& deps = Deps(id);
    info.waitingFor.clear();
    info.waitingFor.reserve(deps.size() + 1);
    info.pending = 0;
    info.selfPending = false;
    ++info.generation;
    info.waiting = true;
    AddWaiting(id, id);
    index_.RecordDependencies(id);
    for (uint32_t d : deps) AddWaiting(id, d);
  } else if (info.record && !info.selfPending) {
    AddWaiting(id, id);
  }
}

void ResourceManager::BeginBundleLoad(uint32_t id) {
  if (LoadedBundle* record = State(id).record.get()) {
    ++record->refCount;
    if (record->bundle.get() || !record->exists) {
      NotifyBundleLoaded(id);
      return;
    }
    // A load in flight notifies when it completes. A record with neither a bundle nor a load
    // (a synchronous load interrupted by an error) gets a load now rather than never.
    if (loads_in_flight_->contains(id)) return;
  } else {
    auto fresh = std::make_shared<LoadedBundle>();
    fresh->refCount = 1;
    State(id).record = std::move(fresh);
    // A load started for a record that was removed meanwhile serves this record.
    if (loads_in_flight_->contains(id)) return;
  }
  StartCoroutine(BundleLoadTask(id));
}

std::optional<std::string> ResourceManager::DataFileOf(const std::string& stored, bool* is_file) {
  const size_t slash = stored.rfind('/');
  const std::string_view folders = slash == std::string::npos ? std::string_view{} : std::string_view(stored).substr(0, slash);
  const int64_t frame = engine() ? engine()->time().frame_count : -1;
  const std::string& data = Util::DataPath();
  if (checked_frame_ != frame || checked_data_path_ != data) {
    checked_folders_.clear();
    checked_frame_ = frame;
    checked_data_path_ = data;
  }
  const bool known = !folders.empty() && checked_folders_.contains(std::string(folders));
  std::optional<std::string> file = FileWithin(data, stored, is_file, known ? folders : std::string_view{});
  // A regular file below them: its folders exist, and are folders, not links.
  if (file && *is_file && !known && !folders.empty()) checked_folders_.insert(std::string(folders));
  return file;
}

engine::Task ResourceManager::BundleLoadTask(uint32_t id) {
  // Marks the load in flight for as long as it waits; stopping the task clears the mark.
  struct InFlight {
    std::shared_ptr<InFlightIds> set;
    uint32_t id;
    bool armed = true;
    ~InFlight() { Clear(); }
    void Clear() {
      if (armed) set->erase(id);
      armed = false;
    }
  } in_flight{loads_in_flight_, id};
  in_flight.set->insert(id);

  const std::string s = index_.Name(id);
  AssetBundle* taken = nullptr;
  bool found = true;
  std::string file;
  bool is_file = false;
  const std::optional<std::string> data_file = DataFileOf(s, &is_file);
  if (data_file && is_file) {
    file = *data_file;
  } else if (data_file && engine::Device::Current().platform() != engine::RuntimePlatform::AndroidPlayer) {
    // Inside the package on Android; a folder of the installation elsewhere.
    const std::optional<std::string> content = FileWithin(Util::AppContentPath(), s, &is_file);
    if (content && is_file) file = *content;
  }
  if (!file.empty()) {
    auto op = AssetBundle::LoadFromFileAsync(file);
    co_await op;
    taken = op->assetBundle();
  } else {
    // The built-in resource is looked up in a later frame, as an asynchronous resource load
    // would complete.
    co_await engine::NextFrame{};
    if (std::optional<std::string> text = engine::TextResources::Load(BuiltinName(s))) {
      auto op = AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t>(text->begin(), text->end()));
      text.reset();
      co_await op;
      taken = op->assetBundle();
    } else {
      found = false;
    }
  }
  // Cleared before the waiting requests are told: their callbacks may ask for the bundle
  // again, and that must start a load of its own if this one does not serve it.
  in_flight.Clear();
  FinishBundleLoad(id, taken, found);
}

void ResourceManager::FinishBundleLoad(uint32_t id, AssetBundle* taken, bool found) {
  const std::shared_ptr<LoadedBundle> record = Record(id);
  // The record this load is for: present and still waiting for its bundle. Otherwise the
  // registry changed under the load (an unload removed the record, or a synchronous load
  // stored the bundle or found it missing meanwhile) and a bundle taken here is extra.
  const bool waiting = record && !record->bundle.get() && record->exists;
  if (!taken && (waiting || !record)) Log::Error(index_.Name(id) + (found ? "->资源加载失败" : "->资源不存在"));
  if (waiting) {
    if (taken) record->bundle = taken;
    else record->exists = false;  // answered with empty lists from now on
  } else if (taken) {
    taken->Unload(true);
  }
  NotifyBundleLoaded(id);
}

void ResourceManager::NotifyBundleLoaded(uint32_t id) {
  // By position, looking the list up again at each step: the tasks started here may answer
  // at once, and their callbacks may add to the list or clear every list.
  for (size_t i = 0; i < State(id).waitedBy.size(); ++i) {
    const Waiter w = State(id).waitedBy[i];
    if (!Live(w, id)) continue;
    BundleState& waiter = State(w.id);
    waiter.waitingFor[w.slot] = kCameIn;
    --waiter.pending;
    if (w.id == id) waiter.selfPending = false;
    // Started only when it has something to serve (otherwise it would end at once).
    if (waiter.pending == 0 && waiter.queued) StartCoroutine(AssetLoadTask(w.id));
  }
  State(id).waitedBy.clear();
}

engine::Task ResourceManager::AssetLoadTask(uint32_t id) {
  const std::string s = index_.Name(id);
  auto q = load_requests_.find(s);
  if (q == load_requests_.end()) co_return;
  if (!State(id).waiting || State(id).pending != 0) co_return;
  // Requests queued from now on start a new list, served by another task.
  std::vector<LoadRequest> requests = std::move(q->second);
  load_requests_.erase(q);
  State(id).queued = false;

  // Whatever ends this task early (an unload under the batch, an error, the component going
  // away) releases the handles of the requests not yet answered.
  struct Batch {
    std::vector<LoadRequest>& requests;
    size_t next = 0;
    ~Batch() { DropRequests(requests, next); }
  } batch{requests};

  const std::shared_ptr<LoadedBundle> record = Record(id);
  if (!record || (!record->bundle.get() && record->exists)) co_return;
  // Still the bundle's record, and still usable: callbacks (of this batch or of anything that
  // ran during a wait) may have unloaded it.
  auto serving = [this, id, &record] {
    return Record(id) == record && (!record->exists || record->bundle.get());
  };

  for (; batch.next < requests.size(); ++batch.next) {
    if (!serving()) co_return;
    AssetList result;
    if (record->exists) {
      const std::vector<std::string>& names = requests[batch.next].names;
      if (!names.empty()) {
        for (size_t k = 0; k < names.size(); ++k) {
          auto op = record->bundle->LoadAssetAsync(names[k]);
          co_await op;
          if (!serving()) co_return;
          result.push_back(op->asset());
        }
      } else if (!record->bundle->isStreamedSceneAssetBundle()) {
        auto op = record->bundle->LoadAllAssetsAsync();
        co_await op;
        if (!serving()) co_return;
        result = op->allAssets();
      }
    }
    // Taken out of the batch first, so that an error from a callback leaves it answered.
    LoadRequest request = std::move(requests[batch.next]);
    struct Release {
      luart::LuaFunction& func;
      ~Release() { func.Dispose(); }
    } release{request.func};
    if (request.callback) {
      AssetsCallback callback = std::move(request.callback);
      request.callback = nullptr;
      callback(result);
    }
    if (request.func.IsAlive()) request.func.Invoke(result);
  }
}

}  // namespace AppFramework
