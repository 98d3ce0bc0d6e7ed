#pragma once
// Scene loading by name: single (the open scenes are replaced) or additive, at once or as an
// asynchronous operation with progress, and objects kept across loads.
//
// Names: a scene "Level1" is the scene file (scene_reader.h) "Level1.json" in the scene folder
// (SetSceneFolder; the runner sets the folder of its --scene file). A name must be a plain file
// name: not empty, no "/", "\", NUL, and not "." or ".."; other names are refused with an error
// line, and so is a name whose file does not exist.
//
// A load first reads and builds the whole scene file, switched off (SceneReader::Prepare);
// only when all of it is sound does a single load destroy every root object except those kept
// with DontDestroyOnLoad (at once, with the usual callbacks), before the new objects are
// switched on and wake; an additive load only switches them on. The new scene becomes the
// active one (activeSceneName). A file that cannot be read or built (missing by then, invalid
// JSON, a refused component, field or reference, a required reference left unset: kRequired,
// class_description.h) replaces nothing: one error line "Loading the
// scene '<name>' failed: " + the reason, and the open scenes, the active scene and the scene
// count stay as they were.
//
// LoadScene takes effect at the end of the current frame (after LateUpdate, an engine
// service), or of the next frame when called between frames. LoadSceneAsync starts an
// operation that the engine polls in the task phase: its first poll reads and parses the file
// (progress 0.9), the next builds the scene and completes it (progress 1), so a task awaiting it
// resumes once the new scene is there; a load that failed completes with failed() true. The
// load goes on while the returned operation is held (dropping it cancels a load that has not
// been built yet). A load that cannot start (a refused or missing name) logs its error line and
// returns nullptr.
//
// Main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/objects/task.h"

namespace engine {

class GameObject;

enum class LoadSceneMode { Single = 0, Additive = 1 };

// The operation of an asynchronous load.
class SceneLoadOperation : public AsyncOperation {
 public:
  // True once done when the scene could not be loaded (nothing was replaced).
  bool failed() const { return failed_; }

 protected:
  bool failed_ = false;
};

class SceneManager {
 public:
  static void SetSceneFolder(std::filesystem::path folder);
  static std::filesystem::path SceneFolder();
  // The file a name stands for, or an empty path (with the reason in `why`) when refused.
  static std::filesystem::path SceneFile(std::string_view name, std::string* why = nullptr);

  // False (and an error line) when the load cannot start.
  static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode = LoadSceneMode::Single);
  // Keeps a root object (and its subtree) across single loads; for an object that is not a root,
  // its root is kept.
  static void DontDestroyOnLoad(GameObject* object);
  // The name of the scene loaded last ("" before any).
  static std::string activeSceneName();
  // Scenes loaded since the last single load, that one included.
  static int sceneCount();
};

}  // namespace engine
