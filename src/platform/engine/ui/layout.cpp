/*
 * Computes preferred sizes and writes them into the size deltas of rectangles that have a
 * content-size fitter. Changes to a layout element or fitter only queue the fitters of the same
 * object; the queue later calls Rebuild, which applies width and then height.
 * ForceRebuildLayoutImmediate takes the same two steps without the queue. Both paths measure
 * through LayoutUtility, so a size does not depend on which one ran.
 */
#include "platform/engine/ui/layout.h"

#include <cmath>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace ui {
namespace {

// Folds NaN, infinities and negatives into the one value -1. The setters compare with ==, and a
// stored NaN would never equal itself, so each repeated set would mark the layout again.
float Unset(float value) { return std::isfinite(value) && value >= 0 ? value : -1; }

// The width (axis 0) or height (axis 1) of the rectangle the anchors of `rect` refer to.
float ParentSize(const RectTransform& rect, int axis) {
  if (RectTransform* parent = ParentRect(rect)) {
    Rect r = ScreenRect(*parent);
    return axis == 0 ? r.width : r.height;
  }
  // With no parent rectangle, the screen's size takes the parent's place.
  return static_cast<float>(axis == 0 ? Screen::width() : Screen::height());
}

void SetSizeWithCurrentAnchors(RectTransform& rect, int axis, float size) {
  Vector2 delta = rect.sizeDelta();
  float span = axis == 0 ? rect.anchorMax().x - rect.anchorMin().x : rect.anchorMax().y - rect.anchorMin().y;
  // The anchors already give the rectangle their share of the parent, so the delta holds only the
  // difference. For a parent 800 wide, anchors from 0.25 to 0.75 and a wanted size of 300, it is
  // 300 - 800 * 0.5 = -100.
  float value = size - ParentSize(rect, axis) * span;
  if (axis == 0)
    delta.x = value;
  else
    delta.y = value;
  rect.set_sizeDelta(delta);
}

float Preferred(const RectTransform* rect, int axis) {
  GameObject* object = rect ? rect->gameObject() : nullptr;
  if (!object) return 0;
  // The first enabled element with a value set on this axis wins, in component order. A value of 0
  // counts as set and hides the text's size; -1 passes on to the next element, then to the text.
  for (LayoutElement* element : object->GetComponents<LayoutElement>()) {
    if (!element->isActiveAndEnabled()) continue;
    float value = axis == 0 ? element->preferredWidth() : element->preferredHeight();
    if (value >= 0) return value;
  }
  Text* text = object->GetComponent<Text>();
  if (text && text->isActiveAndEnabled()) return axis == 0 ? text->preferredWidth() : text->preferredHeight();
  return 0;
}

void MarkObject(Component& component) {
  // A component without an object marks nothing, and an object without a RectTransform passes
  // null, which MarkLayoutForRebuild ignores.
  if (GameObject* object = component.gameObject())
    LayoutRebuilder::MarkLayoutForRebuild(object->GetComponent<RectTransform>());
}

}  // namespace

// ---- LayoutElement ----

void LayoutElement::set_preferredWidth(float width) {
  width = Unset(width);
  if (width == preferred_width_) return;
  preferred_width_ = width;
  MarkObject(*this);
}

void LayoutElement::set_preferredHeight(float height) {
  height = Unset(height);
  if (height == preferred_height_) return;
  preferred_height_ = height;
  MarkObject(*this);
}

void LayoutElement::OnEnable() { MarkObject(*this); }
// Once disabled, the element is skipped by Preferred, so the object may fall back to its text's
// size and has to be measured again.
void LayoutElement::OnDisable() { MarkObject(*this); }

// ---- ContentSizeFitter ----

void ContentSizeFitter::set_horizontalFit(FitMode mode) {
  if (mode == horizontal_) return;
  horizontal_ = mode;
  SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode mode) {
  if (mode == vertical_) return;
  vertical_ = mode;
  SetDirty();
}

void ContentSizeFitter::SetDirty() {
  // A request made while disabled is dropped, not remembered; OnEnable makes up for it by asking
  // again.
  if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void ContentSizeFitter::OnEnable() { SetDirty(); }

void ContentSizeFitter::SetLayoutHorizontal() {
  RectTransform* rect = GetComponent<RectTransform>();
  // An unconstrained axis is left alone and keeps whatever size delta it has.
  if (rect && horizontal_ == FitMode::PreferredSize)
    SetSizeWithCurrentAnchors(*rect, 0, LayoutUtility::GetPreferredWidth(rect));
}

void ContentSizeFitter::SetLayoutVertical() {
  RectTransform* rect = GetComponent<RectTransform>();
  if (rect && vertical_ == FitMode::PreferredSize)
    SetSizeWithCurrentAnchors(*rect, 1, LayoutUtility::GetPreferredHeight(rect));
}

void ContentSizeFitter::Rebuild(CanvasUpdate stage) {
  // The queue can call this for other stages too; sizing belongs to the Layout stage alone.
  if (stage != CanvasUpdate::Layout) return;
  SetLayoutHorizontal();
  SetLayoutVertical();
}

// ---- helpers ----

float LayoutUtility::GetPreferredWidth(const RectTransform* rect) { return Preferred(rect, 0); }
float LayoutUtility::GetPreferredHeight(const RectTransform* rect) { return Preferred(rect, 1); }

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  GameObject* object = rect ? rect->gameObject() : nullptr;
  if (!object) return;
  for (ContentSizeFitter* fitter : object->GetComponents<ContentSizeFitter>()) fitter->SetDirty();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  GameObject* object = rect ? rect->gameObject() : nullptr;
  if (!object) return;
  for (ContentSizeFitter* fitter : object->GetComponents<ContentSizeFitter>()) {
    // SetLayoutHorizontal and SetLayoutVertical do not check the enabled state themselves, so a
    // disabled fitter must be passed over here.
    if (!fitter->isActiveAndEnabled()) continue;
    fitter->SetLayoutHorizontal();
    fitter->SetLayoutVertical();
  }
}

}  // namespace ui

void DescribeLayoutClasses(ClassTable& table) {
  using ui::ContentSizeFitter;
  using ui::LayoutElement;
  table.Enum<ContentSizeFitter::FitMode>("FitMode")
      .Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
      .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
  // Writing goes through the setters, so a negative or non-finite value given to a property ends
  // up as -1, as it does from code.
  table.Describe<LayoutElement, Component>("LayoutElement")
      .Property<&LayoutElement::preferredWidth, &LayoutElement::set_preferredWidth>("preferredWidth", kSaved)
      .Property<&LayoutElement::preferredHeight, &LayoutElement::set_preferredHeight>("preferredHeight", kSaved);
  table.Describe<ContentSizeFitter, Component>("ContentSizeFitter")
      .Property<&ContentSizeFitter::horizontalFit, &ContentSizeFitter::set_horizontalFit>("horizontalFit", kSaved)
      .Property<&ContentSizeFitter::verticalFit, &ContentSizeFitter::set_verticalFit>("verticalFit", kSaved);
}

}  // namespace engine
