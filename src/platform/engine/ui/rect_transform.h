#pragma once
// RectTransform: the placement of a UI element inside its parent's rectangle.
//
// The engine's Transform places scene objects in 3D; UI elements carry this component beside
// it for the 2D layout values the UI code and the scripts work with, in the UI's own units:
//   anchorMin, anchorMax  the anchors, as fractions of the parent rectangle (0..1 each axis);
//   pivot                 the point of the element's own rectangle it is placed by (fractions);
//   anchoredPosition      the pivot's offset from the anchor reference point;
//   sizeDelta             the element's size minus the distance between its anchors.
// Defaults: anchors and pivot at the centre (0.5, 0.5), anchoredPosition (0, 0), sizeDelta
// (100, 100). A change of any value tells the graphics on the object and below it
// (Graphic::OnRectTransformDimensionsChange in ui.h).
#include <memory>
#include <string>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"

namespace engine {

namespace ui {
// A rectangle: its lower left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
};
}  // namespace ui

class RectTransform : public Component {
 public:
  std::string TypeName() const override { return "RectTransform"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }

  Vector2 anchoredPosition() const { return anchored_position_; }
  void set_anchoredPosition(Vector2 position);
  Vector2 sizeDelta() const { return size_delta_; }
  void set_sizeDelta(Vector2 size);
  Vector2 pivot() const { return pivot_; }
  void set_pivot(Vector2 pivot);
  Vector2 anchorMin() const { return anchor_min_; }
  void set_anchorMin(Vector2 anchor);
  Vector2 anchorMax() const { return anchor_max_; }
  void set_anchorMax(Vector2 anchor);
  // The rectangle in local units relative to the pivot (ui::LocalRect in ui.h).
  ui::Rect rect() const;

 private:
  Vector2 anchored_position_{0, 0};
  Vector2 size_delta_{100, 100};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchor_min_{0.5f, 0.5f};
  Vector2 anchor_max_{0.5f, 0.5f};
};

class ClassTable;
// Describes "RectTransform" (class_description.h): anchoredPosition, sizeDelta, pivot,
// anchorMin, anchorMax ([x, y], saved with the scene) and the read-only rect.
void DescribeRectTransform(ClassTable& table);

}  // namespace engine
