#pragma once
// The stock UI element maker: new UI elements as the editor's menu makes them.
//
// CreateImage: a new scene object named "Image" at the top of the scene hierarchy (no
// parent), with a RectTransform whose anchors and pivot lie at the centre (0.5, 0.5) and whose
// size is 100 x 100, and an Image without sprite in opaque white. The resources are the
// default sprites of the stock elements, one per kind; the image element uses none of them.
// Throws std::logic_error when no engine is running.
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/object.h"

namespace engine {

class GameObject;

class DefaultControls {
 public:
  struct Resources {
    Handle<Sprite> standard;
    Handle<Sprite> background;
    Handle<Sprite> inputField;
    Handle<Sprite> knob;
    Handle<Sprite> checkmark;
    Handle<Sprite> dropdown;
    Handle<Sprite> mask;
  };

  static GameObject* CreateImage(const Resources& resources);
};

}  // namespace engine
