#pragma once
// The canvas and the two UI registries: which graphics a canvas's raycasts see, and the
// rebuild queue of UI elements.
//
// Canvas: a component on the root of a UI tree. Graphics belong to the nearest enabled canvas
// on their object or an ancestor (none when there is no such canvas: such graphics are still
// drawn, laid out against the screen, see ui.h). It carries
//   renderMode   ScreenSpaceOverlay (default), ScreenSpaceCamera or WorldSpace;
//   worldCamera  the camera component that draws the canvas in the two camera modes (a handle
//                to any component: the camera class is the camera code's; absent for overlay);
//   scaleFactor  local units to screen pixels (default 1; values that are not finite and
//                above 0 are refused and keep the old one);
//   pixelPerfect whether graphics snap their vertices and reference points to whole pixels.
//
// GraphicRegistry: every enabled graphic on an object active in the hierarchy is listed under
// its canvas (or under nullptr) while its raycast-target flag is on; UI raycasts walk these
// lists. The order is the order of registration; raycasts sort by hierarchy themselves.
// Registering, removing and IsRegistered cost O(1); a canvas that is enabled or disabled
// files again only the graphics below its own object.
//
// CanvasUpdateRegistry: the rebuild queue. Elements ask for a layout rebuild or a graphic
// rebuild; once a frame, right after LateUpdate (engine.h, step 7), PerformUpdate runs
//   1. the layout queue, shallow elements first (fewest ancestors), each element with
//      Prelayout, then Layout, then PostLayout;
//   2. the graphic queue, in the order of the requests, with PreRender, then LatePreRender;
// and empties both. Each element is queued at most once per queue; requests made while that
// queue is being run are refused (the element stays as it is until its next request); an
// element taken off the queues (UnRegisterCanvasElementForRebuild) may be queued again in
// the same frame. Queueing, removing and asking cost O(1), a pass what it runs. An
// element whose component was destroyed or whose object is inactive is skipped. An
// exception from an element's Rebuild is logged at Exception level and the others go on.
//
// Main thread only; the registries are process-wide (one engine runs at a time).
#include <string>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {
namespace ui {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  std::string TypeName() const override { return "Canvas"; }

  RenderMode renderMode() const { return render_mode_; }
  void set_renderMode(RenderMode mode) { render_mode_ = mode; }
  Component* worldCamera() const { return world_camera_.get(); }
  void set_worldCamera(Component* camera) { world_camera_ = Handle<Component>(camera); }
  float scaleFactor() const { return scale_factor_; }
  void set_scaleFactor(float factor);
  bool pixelPerfect() const { return pixel_perfect_; }
  void set_pixelPerfect(bool value);
  // A nested canvas with overrideSorting on draws at its own sortingOrder instead of its
  // parent canvas's (sorting_group.h describes the sorting values).
  bool overrideSorting() const { return override_sorting_; }
  void set_overrideSorting(bool value) { override_sorting_ = value; }
  int sortingOrder() const { return sorting_order_; }
  void set_sortingOrder(int order) { sorting_order_ = order; }

  // The outermost enabled canvas of this one's chain (itself when none above).
  Canvas* rootCanvas() const;
  bool isRootCanvas() const { return rootCanvas() == this; }

  // The nearest enabled canvas on `object` or its ancestors.
  static Canvas* Of(const GameObject& object);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RegroupGraphics();

  RenderMode render_mode_ = RenderMode::ScreenSpaceOverlay;
  Handle<Component> world_camera_;
  float scale_factor_ = 1;
  bool pixel_perfect_ = false;
  bool override_sorting_ = false;
  int sorting_order_ = 0;
};

class GraphicRegistry {
 public:
  static void RegisterGraphicForCanvas(Canvas* canvas, Graphic* graphic);
  static void UnregisterGraphicForCanvas(Canvas* canvas, Graphic* graphic);
  // Also drops the graphic from whatever canvas it is listed under.
  static void Unregister(Graphic* graphic);
  // The raycast targets of `canvas` (nullptr: graphics without a canvas); valid until the
  // registry next changes.
  static const std::vector<Graphic*>& GetGraphicsForCanvas(const Canvas* canvas);
  // The canvas a graphic is listed under, or nullptr.
  static bool IsRegistered(const Graphic* graphic, const Canvas** canvas = nullptr);
};

enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

// What the rebuild queue holds: a component that rebuilds in stages.
class ICanvasElement {
 public:
  virtual ~ICanvasElement() = default;
  virtual void Rebuild(CanvasUpdate stage) = 0;
  // Called once after the element's layout / graphic rebuild of a frame.
  virtual void LayoutComplete() {}
  virtual void GraphicUpdateComplete() {}
  // The component behind the element (its presence decides whether it still runs).
  virtual Component* elementComponent() = 0;
};

class CanvasUpdateRegistry {
 public:
  static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
  static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
  static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
  static bool IsRebuildingLayout();
  static bool IsRebuildingGraphics();
  static bool IsQueuedForGraphicRebuild(const ICanvasElement* element);
  static bool IsQueuedForLayoutRebuild(const ICanvasElement* element);
  // Runs both queues (see the header comment); the engine calls it once a frame.
  static void PerformUpdate();
  // Empties both queues without running them (a new engine starts with empty queues).
  static void Reset();
};

}  // namespace ui
class ClassTable;
// Describes "Canvas" and its RenderMode (class_description.h); saved with the scene:
// renderMode, worldCamera (a Camera), scaleFactor (above 0), pixelPerfect, overrideSorting,
// sortingOrder.
void DescribeCanvas(ClassTable& table);

}  // namespace engine
