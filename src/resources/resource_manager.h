#pragma once
// ResourceManager: the game's resource bundles and the assets inside them, for scripts and
// for the host's own components.
//
//   auto* rm = ResourceManager::Instanse();
//   auto assets = rm->LoadAsset("ui/main", {"Logo", "config"});            // synchronous
//   rm->LoadAsset("ui/main", std::vector<std::string>{}, [](const ResourceManager::AssetList& all) {
//     ...                                                                  // a later frame
//   });
//   rm->UnloadAssetBundleByName("ui/main");
//
// Names
//   abName       what callers pass: relative to the resource folder, any case, usually without
//                extension ("ui/main"); loads put "Res/" in front of it.
//   bundle path  lower case, ending with AppConst::ExtName ("res/ui/main.ab.bytes"); the
//                manifest names bundles and dependencies this way.
//   stored name  the bundle's file relative to Util::DataPath(): AppConst::path2md5_Map's
//                value for the bundle path when that map is published, else the bundle path.
//                Every map of the registry is keyed by stored name.
//   GetRealAssetPath turns a path into a stored name:
//     1. "Res/" + AppConst::Dependence_file exactly gives ToStoredName(Dependence_file), so
//        the manifest's own bundle is reachable before any manifest is set;
//     2. otherwise the path is lower-cased and AppConst::ExtName appended unless present;
//     3. with a "/" in it, that is the bundle path;
//     4. without, the first bundle of the manifest whose file name (after the last "/")
//        matches is taken;
//     5. else the error "GetRealAssetPath Error:>>" + path is logged and nothing is given.
//   With a name map published, a name it lacks throws std::out_of_range (a Lua error when a
//   script called). The dependency lists, turned into stored names, are kept until the
//   manifest or a name map is replaced (a map is published once and not edited in place).
//
// Registry and counting
//   loadedBundles holds one LoadedBundle record per stored name. Every load call raises the
//   count of the bundle and of each bundle of its dependency closure by exactly one (the
//   manifest's full dependency list, each bundle once per call, cycles included).
//   UnloadAssetBundleByName lowers the counts along the dependencies recorded at load time
//   and unloads only the bundles whose count reaches 0; it returns their bundle paths, the
//   named bundle first, then its dependencies depth first. It also drops the requests still
//   queued on each bundle it visits (whatever the count): their callbacks are not called and
//   their Lua handles are released. UnloadAllLoadedAssetBundles unloads every bundle and
//   clears the bookkeeping but leaves the queued requests, which the next asynchronous load
//   of their bundle serves.
//
// Loading a bundle
//   Synchronous: the file Util::DataPath() + stored name is read whole and the bundle created
//   from the bytes; without the file, the built-in text resource named like the stored name
//   without its ".bytes" suffix is used. Asynchronous: the file is loaded from disk by the
//   engine (off-Android also the copy under Util::AppContentPath()), else the built-in
//   resource, completing in a later frame. A bundle is created once and shared; later loads
//   only count.
//   A bundle found nowhere is remembered as missing (`exists` false): the error
//   stored name + "->资源不存在" is logged once and every load of it gives nothing, until an
//   unload removes its record. A file that is there but from which the engine makes no bundle
//   (corrupt, truncated) is treated the same way, with the error stored name + "->资源加载失败"
//   ("failed to load"): it is not read again, and queued requests are answered with empty
//   lists rather than waiting for ever.
//
// Asynchronous requests
//   LoadAsset with a callback or a Lua function queues a request on the bundle and returns.
//   The bundle and its dependencies are loaded (a file once, however many requests wait for
//   it), and when all of them are in, the queued requests are answered in arrival order: the
//   named assets (names used as given, one result per name, null where the bundle lacks one)
//   or all assets (empty names) are loaded asynchronously, then the engine-side callback is
//   called, then the Lua function, whose handle is released right after. A missing or failed
//   bundle answers with an empty list. A request on a bundle that is loaded and needs no
//   asset load (a scene bundle with empty names, a missing bundle) is answered before
//   LoadAsset returns.
//   Callbacks may load and unload anything, also the bundle being served: each step looks
//   the bundle up again, and once it is unloaded under a batch of requests the rest of the
//   batch is dropped like queued requests. An exception from a callback (a Lua error) ends
//   the task serving that batch; the engine logs it and the batch's remaining requests are
//   dropped (their handles released).
//   A bundle load that completes after the registry changed under it (an unload during the
//   load, or a synchronous load that stored the bundle meanwhile) unloads the extra bundle
//   instead of leaking it; the waiting requests are still told that the bundle is in.
//
// Lifecycle: Awake makes the component Instanse(); OnDestroy stops its tasks (requests in
// flight are dropped), unloads everything with its assets and clears Instanse().
// Main thread only, like the engine.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/manager_singleton.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/handles.h"
#include "resources/bundle_index.h"

namespace AppFramework {

class ResourceManager : public ManagerSingleton<ResourceManager> {
 public:
  using AssetList = std::vector<engine::Asset*>;
  // The engine-side callback of an asynchronous request.
  using AssetsCallback = std::function<void(const AssetList&)>;

  struct LoadedBundle {
    engine::Handle<engine::AssetBundle> bundle;  // unset until loaded
    int32_t refCount = 0;                        // load calls not yet matched by an unload
    bool exists = true;                          // false once found missing or unloadable
  };

  // One queued asynchronous request; the bundle is the key of the queue that holds it.
  struct LoadRequest {
    std::vector<std::string> names;  // used as given; empty: all assets
    luart::LuaFunction func;         // answered second, then released
    AssetsCallback callback;         // answered first
  };

  template <class V>
  using ByStoredName = std::unordered_map<std::string, V>;
  using NameList = std::vector<std::string>;

  ResourceManager();
  ~ResourceManager() override;


  // The dependency manifest; unset until someone assigns it (scripts do, after loading the
  // bundle named by AppConst::Dependence_file). Without it bundles have no dependencies.
  engine::Handle<engine::AssetBundleManifest> assetBundleManifest;

  // ---- synchronous loads
  // One element per name, looked up in lower case (null where the bundle lacks it); empty
  // names give all assets (none for a scene bundle). Nothing when there is no bundle.
  std::optional<AssetList> LoadAsset(std::string_view abName, const std::vector<std::string>& names);
  std::optional<AssetList> LoadAllAssets(std::string_view abName);
  // Through Instanse() (std::logic_error when there is none). The asset is named by the
  // asset file name up to its first "." ("UIDefault.mat" -> "UIDefault"; a name without "."
  // is taken whole); without one (nullopt or empty), by abName's file name without its
  // extension. Null when the bundle or the asset is not there.
  static engine::Asset* StaticLoadAsset(std::string_view abName, const std::optional<std::string>& assetFileName);
  static std::optional<AssetList> StaticLoadAllAssets(std::string_view abName);

  // ---- asynchronous loads (queued; answered in a later frame or, see above, at once)
  void LoadAsset(std::string_view abName, const std::string& name, AssetsCallback callback);
  void LoadAsset(std::string_view abName, std::vector<std::string> names, AssetsCallback callback);
  void LoadAsset(std::string_view abName, std::vector<std::string> names, luart::LuaFunction func);

  // ---- unloading
  // Bundle paths unloaded: the named one first, then its dependencies depth first.
  std::vector<std::string> UnloadAssetBundleByName(std::string_view name, bool unloadAll = true);
  void UnloadAllLoadedAssetBundles(bool unloadAll = true);
  // Asks the engine to unload the assets nothing references any more; does not wait.
  static void UnloadUnusedAssets();

  // ---- the name rule
  std::optional<std::string> GetRealAssetPath(std::string_view path) const;
  static std::string ToStoredName(const std::string& bundlePath);
  static std::string ToBundlePath(const std::string& storedName);

  // ---- bookkeeping, read-only copies keyed by stored name (tests, diagnostics)
  // loadedBundles: the registry; waitingFor: what a bundle's queued requests still wait
  // for (empty: nothing); dependenciesOf: the dependencies recorded at load time (read by
  // unloading, kept after it); waitedBy: the bundles whose waitingFor holds a bundle.
  ByStoredName<std::shared_ptr<LoadedBundle>> loadedBundles() const;
  const LoadedBundle* FindLoadedBundle(const std::string& storedName) const;
  ByStoredName<NameList> waitingFor() const;
  ByStoredName<NameList> dependenciesOf() const;
  ByStoredName<NameList> waitedBy() const;
  const ByStoredName<std::vector<LoadRequest>>& loadRequests() const { return load_requests_; }

 protected:
  void OnDestroy() override;

 private:
  using Visited = std::unordered_set<std::string>;
  using Ids = BundleIndex::Ids;

  // A bundle's place in the waitingFor list of a bundle that waits for it: which bundle, the
  // slot, and the list's generation (a list started afresh leaves its old places behind).
  struct Waiter {
    uint32_t id;
    uint32_t slot;
    uint32_t generation;
  };
  static constexpr uint32_t kCameIn = 0xFFFFFFFF;  // a waitingFor slot whose bundle came in

  // The registry entry and the queue's lists of one bundle, by its id in index_.
  struct BundleState {
    std::shared_ptr<LoadedBundle> record;  // the registry entry, or none
    bool waiting = false;                  // has a waitingFor entry
    // What its requests wait for, in the order it was added; a bundle that came in leaves
    // kCameIn in its slot, so that every slot keeps its place.
    Ids waitingFor;
    uint32_t pending = 0;                  // slots of waitingFor not yet come in
    uint32_t generation = 0;               // moves each time waitingFor starts afresh
    bool selfPending = false;              // its own id is a pending slot of waitingFor
    bool hasWaitedBy = false;              // has a waitedBy entry (it stays once made)
    // The slots that wait for this bundle; places of lists started afresh since are skipped.
    std::vector<Waiter> waitedBy;
    bool queued = false;                   // has a list in load_requests_
  };
  // The ids whose file load is in flight, by id.
  class InFlightIds {
   public:
    bool contains(uint32_t id) const { return id < marks_.size() && marks_[id]; }
    void insert(uint32_t id) {
      if (id >= marks_.size()) marks_.resize(id + 1);
      marks_[id] = 1;
    }
    void erase(uint32_t id) {
      if (id < marks_.size()) marks_[id] = 0;
    }

   private:
    std::vector<uint8_t> marks_;
  };
  // The bundles one walk has visited.
  class Marks {
   public:
    // True when the id was not marked yet (it is now).
    bool Insert(uint32_t id) {
      const size_t word = id / 64;
      if (word >= bits_.size()) bits_.resize(word + 1);
      const uint64_t bit = uint64_t{1} << (id % 64);
      const bool fresh = (bits_[word] & bit) == 0;
      bits_[word] |= bit;
      return fresh;
    }

   private:
    std::vector<uint64_t> bits_;
  };

  // The state of a bundle id, made on first use (ids are made by index_).
  BundleState& State(uint32_t id) {
    if (id >= states_.size()) states_.resize(id + 1);
    return states_[id];
  }
  // The manifest's full dependency list of a bundle, as ids.
  const Ids& Deps(uint32_t id) { return index_.Deps(id, assetBundleManifest.get()); }
  // Adds d to what s's requests wait for, and the slot to d's waitedBy.
  void AddWaiting(uint32_t s, uint32_t d);
  // Whether a waitedBy place still stands for a pending slot waiting for d.
  bool Live(const Waiter& w, uint32_t d) const {
    const BundleState& waiter = states_[w.id];
    return waiter.waiting && waiter.generation == w.generation && waiter.waitingFor[w.slot] == d;
  }
  std::shared_ptr<LoadedBundle> Record(uint32_t id) const { return id < states_.size() ? states_[id].record : nullptr; }
  void RemoveRecord(uint32_t id);

  engine::AssetBundle* LoadBundleAndDependencies(uint32_t id, Marks& visited);
  // The bundle of "Res/" + abName, loaded synchronously with its dependencies.
  engine::AssetBundle* LoadSync(std::string_view abName);
  void UnloadStep(std::string n, bool topLevel, bool unloadAll, Visited& visited, std::vector<std::string>& result);

  // The file of a stored name in the data folder, confined (FileWithin); the folders of the
  // names confined in the current frame are not looked at again (many bundles of one folder
  // are loaded together; the file itself is opened in a later frame in any case).
  std::optional<std::string> DataFileOf(const std::string& stored, bool* is_file);
  void Queue(std::string_view abName, LoadRequest request);
  void LoadAssetBundle(uint32_t id);
  // Adds the bundle to what its queued requests wait for (with its dependencies when it has no
  // list yet), as a request's walk reaches it.
  void RegisterWaiting(uint32_t id);
  void BeginBundleLoad(uint32_t id);
  engine::Task BundleLoadTask(uint32_t id);
  void FinishBundleLoad(uint32_t id, engine::AssetBundle* taken, bool found);
  void NotifyBundleLoaded(uint32_t id);
  engine::Task AssetLoadTask(uint32_t id);


  BundleIndex index_;               // ids, names and dependency lists
  std::deque<BundleState> states_;  // by id; a deque, so references stay valid as it grows
  ByStoredName<std::vector<LoadRequest>> load_requests_;
  // Ids whose file load is in flight. Shared with the load tasks, whose frames may be
  // destroyed late in the component's destruction.
  std::shared_ptr<InFlightIds> loads_in_flight_;
  // Folders (leading parts of stored names) found free of links in frame checked_frame_.
  std::unordered_set<std::string> checked_folders_;
  int64_t checked_frame_ = -1;
  std::string checked_data_path_;
};

}  // namespace AppFramework
