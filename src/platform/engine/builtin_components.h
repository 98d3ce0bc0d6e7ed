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

// Registers the components above with the registry, and the engine's scene components: 2D
// and 3D physics (physics2d.h, physics3d.h), "Camera" (camera.h), "Animation" and
// "ParticleSystem" (animation.h, particle_system.h), "Animator" (animator.h), "EventBinding"
// (persistent_call.h), "IncludedShaders" (shader.h), "MeshRenderer" (size; renderer.h), "SortingGroup" (sorting_group.h).
void RegisterBuiltinComponents(ComponentRegistry& registry);

// Registers, for scene files:
//   "RectTransform"  anchoredPosition, sizeDelta, pivot, anchorMin, anchorMax ([x, y])
//   "Canvas"         renderMode (0 overlay, 1 camera, 2 world space), scaleFactor, pixelPerfect
//   "Image"          color ([r, g, b, a]), fillAmount, raycastTarget, spriteFile
//   "Text"           text, color, fontSize, raycastTarget, font ("Arial"), alignment (0..8:
//                    upper left, centre, right, middle ..., lower ...), horizontalOverflow
//                    (0 wrap, 1 overflow), verticalOverflow (0 truncate, 1 overflow),
//                    lineSpacing, supportRichText (text_fields.h, for texts defined elsewhere)
//   "SpriteRenderer" color, spriteFile
//   "ScreenRenderer" clearColor, viewCenter ([x, y]), orthographicSize
//   "ScrollRect"     horizontal, vertical, content (scroll_rect.h)
//   and "LayoutElement", "ContentSizeFitter" (layout.h), "InputField" (input_field.h)
// "spriteFile" names a PNG or JPEG file relative to `picture_folder` (no absolute path, no
// ".."); the component shows the whole picture as its sprite (pivot at the centre, 100
// pixels per unit) and keeps it. A file that is missing or does not decode is an error of the
// scene naming the field.
void RegisterUiComponents(ComponentRegistry& registry, std::filesystem::path picture_folder = {});

}  // namespace engine
