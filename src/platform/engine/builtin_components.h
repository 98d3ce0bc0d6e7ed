#pragma once
// Small components of the engine itself, for scene files that exercise the runner:
//   "LogText"  logs `text` at `level` ("info", "warning", "error") when it starts, and
//              `everyFrame` true logs "<text> <frame>" each frame too;
//   "QuitAfter" asks the application to quit with `exitCode` after `frames` frames (or
//              `seconds` of game time when `seconds` is above 0).
#include <filesystem>
#include <string>

#include "platform/engine/objects/component.h"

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

class ClassTable;

// Describes the two components above (their fields saved with the scene).
void DescribeBuiltinComponents(ClassTable& table);

// Registers every described engine component with the registry (EngineClasses(): the
// engine's classes and what the system has described by then), for scene files.
void RegisterBuiltinComponents(ComponentRegistry& registry);

// The same, and the folder scene files' pictures ("spriteFile" of "Image" and
// "SpriteRenderer") are read from: a PNG or JPEG file relative to `picture_folder` (no
// absolute path, no ".."); the component shows the whole picture as its sprite (pivot at the
// centre, 100 pixels per unit) and keeps it. A file that is missing or does not decode is an
// error of the scene naming the field. What each class saves is said beside it (its
// Describe function).
void RegisterUiComponents(ComponentRegistry& registry, std::filesystem::path picture_folder = {});

}  // namespace engine
