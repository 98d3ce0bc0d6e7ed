#pragma once
// Small components of the engine itself, for scene files that exercise the runner:
//   "LogText"  logs `text` at `level` ("info", "warning", "error") when it starts, and
//              `everyFrame` true logs "<text> <frame>" each frame too;
//   "QuitAfter" asks the application to quit with `exitCode` after `frames` frames (or
//              `seconds` of game time when `seconds` is above 0).
#include <string>

#include "platform/engine/component.h"

namespace engine {

class ComponentRegistry;

class LogText : public Component {
 public:
  std::string text;
  std::string level = "info";
  bool everyFrame = false;

 protected:
  void Start() override;
  void Update() override;
};

class QuitAfter : public Component {
 public:
  int frames = 1;
  float seconds = 0;
  int exitCode = 0;

 protected:
  void Update() override;

 private:
  int seen_ = 0;
};

// Registers the components above with the registry, and the engine's scene components: 2D
// and 3D physics (physics2d.h, physics3d.h), "Camera" (camera.h), "Animation" and
// "ParticleSystem" (animation.h), "Animator" (animator.h), "EventBinding"
// (persistent_call.h), "IncludedShaders" (shader.h), "MeshRenderer" (size; renderer.h), "SortingGroup" (sorting_group.h).
void RegisterBuiltinComponents(ComponentRegistry& registry);

}  // namespace engine
