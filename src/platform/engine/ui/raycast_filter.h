#pragma once
// The UI raycast's location filter: a component that narrows where the graphics on its object
// and below it in the hierarchy can be hit.
//
// When a UI raycast (ui::Graphic::Raycast, EventSystem::Raycast) finds a point inside the
// rectangle of a graphic whose raycastTarget is on, it asks every component implementing
// ICanvasRaycastFilter that is enabled on the graphic's own object and on each of its
// ancestors, nearest first, whether the point is a valid hit; the first that answers false
// makes the graphic a miss. A disabled filter is not asked and narrows nothing. ui::Image is
// such a filter and accepts every point.
//
// The camera handed over is the raycast's camera for the graphic's canvas: the root canvas's
// worldCamera when it renders in camera or world space (nullptr when that is not a Camera),
// nullptr for an overlay canvas and for graphics without a canvas.
//
// Main thread only.
#include "platform/engine/base/math.h"

namespace engine {

class Camera;

namespace ui {

class ICanvasRaycastFilter {
 public:
  // `screen` in pixels from the lower left of the screen.
  virtual bool IsRaycastLocationValid(Vector2 screen, const Camera* eventCamera) = 0;

 protected:
  ~ICanvasRaycastFilter() = default;
};

}  // namespace ui
}  // namespace engine
