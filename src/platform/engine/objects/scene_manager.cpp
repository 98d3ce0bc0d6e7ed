/*
 * Loads scenes by name through a per-engine service that holds the queue, the kept objects, the
 * active name and the scene count. Direct loads wait in the queue until the service's late-frame
 * step, while asynchronous ones read the file in one poll and build in the next. Both end in the
 * same Apply step, which prepares the new scene completely before it destroys anything old. The
 * static functions at the end find the service through the current engine, and log an error or
 * give a default when there is none.
 */
#include "platform/engine/objects/scene_manager.h"

#include <algorithm>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/transform.h"

namespace engine {
namespace {

// A function-local static is built on first use, so the folder can be set before other globals are
// ready. It belongs to the process and outlives a single engine.
std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

class SceneLoader final : public EngineService {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  // The file path is resolved when the load is requested, so changing the scene folder afterwards
  // does not redirect it.
  struct Pending {
    std::string name;
    std::filesystem::path file;
    LoadSceneMode mode;
  };

  void LateFrame() override {
    // The queue is emptied before anything is applied. A component that calls LoadScene while it
    // wakes adds to the fresh queue, which is handled in the next late-frame step, and the loop
    // here is not disturbed.
    auto due = std::move(queued_);
    queued_.clear();
    for (const Pending& p : due) Apply(p, nullptr);
  }

  void Queue(Pending p) { queued_.push_back(std::move(p)); }

  // Builds a scene from its file (or from an already parsed description); false (after the
  // error line) when it cannot, and then nothing has changed.
  bool Apply(const Pending& p, const nlohmann::json* parsed) {
    // Drops kept entries whose objects have since been destroyed, so the list does not grow
    // without end.
    std::erase_if(kept_, [](const Handle<GameObject>& h) { return !h; });
    // The old roots are listed before the new scene is built, since its objects would otherwise be
    // among the roots to destroy. Handles are used because destroying one root may run callbacks
    // that destroy another.
    std::vector<Handle<GameObject>> replaced;
    if (p.mode == LoadSceneMode::Single)
      for (GameObject* root : engine_.RootObjects())
        if (std::none_of(kept_.begin(), kept_.end(), [root](const Handle<GameObject>& k) { return k.get() == root; }))
          replaced.emplace_back(root);
    PreparedScene scene;
    try {
      if (parsed) {
        scene = SceneReader().Prepare(*parsed, p.file.string());
      } else {
        scene = SceneReader().Prepare(SceneReader::ReadFile(p.file), p.file.string());
      }
      // Still inside the try block: on a failure the prepared scene's destructor removes its
      // objects, and the open scenes have not been touched.
      if (auto unset = SceneReader().UnsetRequiredReference(scene)) throw SceneError(p.file.string() + ": " + *unset);
    } catch (const std::exception& e) {
      Log::Error("Loading the scene '" + p.name + "' failed: " + e.what());
      return false;
    }
    for (const Handle<GameObject>& old : replaced)
      if (GameObject* object = old.get()) DestroyImmediate(object);
    // A single load followed by two additive ones counts 0, then 1, 2 and 3.
    if (p.mode == LoadSceneMode::Single) count_ = 0;
    scene.Activate();
    active_ = p.name;
    ++count_;
    return true;
  }

  void Keep(GameObject* root) {
    for (auto& k : kept_)
      if (k.get() == root) return;
    // Stored as a handle, so keeping an object does not own it or prolong its life.
    kept_.emplace_back(root);
  }

  std::string active_;
  int count_ = 0;
  // Expires with the loader, so an operation that outlives its engine does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

 private:
  Engine& engine_;
  std::vector<Pending> queued_;
  std::vector<Handle<GameObject>> kept_;
};

// Spreads a load over two polls: the first reads and parses, the second applies. It holds a plain
// reference to the loader, so each poll first checks that the loader still exists.
class AsyncSceneLoad final : public SceneLoadOperation {
 public:
  AsyncSceneLoad(SceneLoader& loader, SceneLoader::Pending p, std::shared_ptr<int> engine_alive)
      : loader_(loader), pending_(std::move(p)), engine_alive_(engine_alive) {}

 protected:
  void Poll() override {
    if (engine_alive_.expired()) return Fail();
    if (!read_) {
      read_ = true;
      try {
        parsed_ = SceneReader::ReadFile(pending_.file);
      } catch (const std::exception& e) {
        Log::Error("Loading the scene '" + pending_.name + "' failed: " + e.what());
        return Fail();
      }
      // Returns here so that building waits for the next poll and the 0.9 can be seen in between.
      SetProgress(0.9f);
      return;
    }
    if (!loader_.Apply(pending_, &parsed_)) return Fail();
    // The parsed tree is released now, because the finished operation may be held for much longer.
    parsed_ = nullptr;
    Complete();
  }

 private:
  void Fail() {
    // Set before completing, so whoever sees the operation done also sees that it failed.
    failed_ = true;
    parsed_ = nullptr;
    Complete();
  }

  SceneLoader& loader_;
  SceneLoader::Pending pending_;
  // Weak on purpose: a shared pointer would keep the token alive and the test in Poll would never
  // fail.
  std::weak_ptr<int> engine_alive_;
  nlohmann::json parsed_;
  bool read_ = false;
};

SceneLoader* Loader() {
  Engine* e = Engine::Current();
  return e ? &e->Service<SceneLoader>() : nullptr;
}

}  // namespace

void SceneManager::SetSceneFolder(std::filesystem::path folder) { Folder() = std::move(folder); }
std::filesystem::path SceneManager::SceneFolder() { return Folder(); }

// On refusal the result is an empty path, which both load functions test for. The reason is
// written only when the caller passed a place for it.
std::filesystem::path SceneManager::SceneFile(std::string_view name, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return std::filesystem::path();
  };
  // The explicit length 3 makes the NUL part of the searched characters; without it the text would
  // end before the NUL.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return refuse("'" + std::string(name) + "' is not a scene name");
  std::filesystem::path file = Folder() / (std::string(name) + ".json");
  std::error_code ec;
  // With the error code argument a file system error does not throw and simply reads as no such
  // scene.
  if (!std::filesystem::is_regular_file(file, ec)) return refuse("there is no scene '" + std::string(name) + "'");
  return file;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  std::string why;
  std::filesystem::path file = SceneFile(name, &why);
  SceneLoader* loader = Loader();
  if (file.empty() || !loader) {
    // Without an engine that message wins, even if the name was refused as well.
    Log::Error("LoadScene: " + (loader ? why : std::string("no engine is running")));
    return false;
  }
  loader->Queue({std::string(name), file, mode});
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  std::string why;
  std::filesystem::path file = SceneFile(name, &why);
  SceneLoader* loader = Loader();
  if (file.empty() || !loader) {
    Log::Error("LoadSceneAsync: " + (loader ? why : std::string("no engine is running")));
    return nullptr;
  }
  return std::make_shared<AsyncSceneLoad>(*loader, SceneLoader::Pending{std::string(name), file, mode},
                                          loader->alive_);
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // The topmost ancestor is kept because single loads destroy whole root objects, so keeping just
  // a child would not save it.
  if (SceneLoader* loader = Loader()) loader->Keep(object->transform()->root()->gameObject());
}

std::string SceneManager::activeSceneName() {
  SceneLoader* loader = Loader();
  return loader ? loader->active_ : std::string();
}

int SceneManager::sceneCount() {
  SceneLoader* loader = Loader();
  return loader ? loader->count_ : 0;
}

}  // namespace engine
