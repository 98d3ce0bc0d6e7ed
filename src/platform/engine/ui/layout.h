#pragma once
// UI auto layout, the least of it: a layout element that overrides an object's preferred
// size, a content-size fitter that sizes its object's rectangle from the preferred size, and
// the layout pass that runs the fitters.
//
// Preferred size of an object (LayoutUtility), per axis:
//   - the preferred width / height of an enabled LayoutElement on the object (on an active
//     object) when it is set (>= 0);
//   - else the preferred width / height of an enabled Text on the object (ui.h: the width of
//     the text on one line, the height of the text wrapped at the rectangle's width);
//   - else 0.
//
// Layout pass: a ContentSizeFitter is an element of the rebuild queue (canvas.h). It asks for
// a layout rebuild when it is enabled or its settings change, and whenever the layout of its
// object is marked changed (LayoutRebuilder::MarkLayoutForRebuild): a text's layout request
// (Graphic::SetLayoutDirty), a layout element enabled, disabled or changed. At the Layout
// stage of the queue, right after LateUpdate, it sets its rectangle's size on each fitted
// axis, width first, then height (so a text wrapped at the new width gets its height), with
// the rectangle's anchors kept: the size delta becomes the size minus the anchors' span of
// the parent rectangle. A text laid out at a capped width therefore wraps.
//
// Only the fitter's own object is laid out: there are no layout groups, and a parent is not
// told when a child's size changes.
//
// Main thread only, like every engine object.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/ui/canvas.h"

namespace engine {

class ClassTable;
class RectTransform;

namespace ui {

class LayoutElement : public Component {
 public:
  LayoutElement() = default;
  std::string TypeName() const override { return "LayoutElement"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }

  // -1 (the default) leaves the axis to the object's other layout sources; a value that is
  // not a finite number counts as -1. A change marks the object's layout changed.
  float preferredWidth() const { return preferred_width_; }
  void set_preferredWidth(float width);
  float preferredHeight() const { return preferred_height_; }
  void set_preferredHeight(float height);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float preferred_width_ = -1;
  float preferred_height_ = -1;
};

class ContentSizeFitter : public Component, public ICanvasElement {
 public:
  enum class FitMode { Unconstrained = 0, PreferredSize = 1 };

  ContentSizeFitter() = default;
  std::string TypeName() const override { return "ContentSizeFitter"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ContentSizeFitter>(*this); }

  FitMode horizontalFit() const { return horizontal_; }
  void set_horizontalFit(FitMode mode);
  FitMode verticalFit() const { return vertical_; }
  void set_verticalFit(FitMode mode);

  // Sizes the rectangle on one axis now (the Layout stage calls both).
  void SetLayoutHorizontal();
  void SetLayoutVertical();
  // Asks for a layout rebuild while enabled on an active object.
  void SetDirty();

  void Rebuild(CanvasUpdate stage) override;
  Component* elementComponent() override { return this; }

 protected:
  void OnEnable() override;

 private:
  FitMode horizontal_ = FitMode::Unconstrained;
  FitMode vertical_ = FitMode::Unconstrained;
};

struct LayoutUtility {
  // The object's preferred size (see the header comment); 0 for nullptr.
  static float GetPreferredWidth(const RectTransform* rect);
  static float GetPreferredHeight(const RectTransform* rect);
};

struct LayoutRebuilder {
  // Queues the layout of the rectangle's object (its enabled fitter) for the next pass.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Lays the rectangle's object out at once (its enabled fitter sizes the rectangle now).
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

}  // namespace ui

// Describes (class_description.h), saved with the scene:
//   "LayoutElement"      preferredWidth, preferredHeight (-1: not set)
//   "ContentSizeFitter"  horizontalFit, verticalFit ("Unconstrained" 0, "PreferredSize" 1)
void DescribeLayoutClasses(ClassTable& table);

}  // namespace engine
