#pragma once
// UiRectAccessors: a UI element's anchored position, size delta and pivot as two plain numbers.
//
// Scripts call these as methods of the UI rectangle (engine.RectTransform), which saves them
// building and taking apart a two-component vector on every layout change:
//   rect:getAnchoredPositionX()  rect:getAnchoredPositionY()  rect:setAnchoredPosition(x, y)
//   rect:getSizeDeltaX()         rect:getSizeDeltaY()         rect:setSizeDelta(x, y)
//   rect:getPivotX()             rect:getPivotY()             rect:setPivot(x, y)
// Each getter reads one component of the value; each setter assigns the whole pair. Values
// are 32-bit floats in the rectangle's own units. Anything but a live UI rectangle as the
// object raises the binding's "invalid arguments to method: engine.RectTransform.<name>".
namespace engine {
class RectTransform;
}

namespace AppFramework {

class UiRectAccessors {
 public:
  static float getAnchoredPositionX(const engine::RectTransform& rect);
  static float getAnchoredPositionY(const engine::RectTransform& rect);
  static void setAnchoredPosition(engine::RectTransform& rect, float x, float y);
  static float getSizeDeltaX(const engine::RectTransform& rect);
  static float getSizeDeltaY(const engine::RectTransform& rect);
  static void setSizeDelta(engine::RectTransform& rect, float x, float y);
  static float getPivotX(const engine::RectTransform& rect);
  static float getPivotY(const engine::RectTransform& rect);
  static void setPivot(engine::RectTransform& rect, float x, float y);
};

}  // namespace AppFramework
