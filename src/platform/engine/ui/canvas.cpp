#include "platform/engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <unordered_map>

#include "platform/engine/base/log.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace ui {
namespace {

Canvas* NearestCanvas(const GameObject& object, const Canvas* exclude) {
  for (Transform* t = object.transform(); t; t = t->parent())
    for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
      if (c != exclude && c->isActiveAndEnabled()) return c;
  return nullptr;
}

// The raycast targets of each canvas, in the order of registration. A removal leaves a hole
// (nullptr) that the next read of the list closes, and every listed graphic knows its canvas
// and its slot, so registering, removing and looking up cost O(1), and a read walks only the
// list it returns.
struct GraphicList {
  std::vector<Graphic*> slots;
  size_t live = 0;
};
struct GraphicSlot {
  const Canvas* canvas;
  size_t slot;
};
struct GraphicLists {
  std::map<const Canvas*, GraphicList> lists;
  std::unordered_map<const Graphic*, GraphicSlot> where;
};

GraphicLists& Graphics() {
  static GraphicLists graphics;
  return graphics;
}

// Closes the holes of one list, keeping the order.
void Compact(GraphicLists& g, GraphicList& list) {
  if (list.slots.size() == list.live) return;
  size_t out = 0;
  for (Graphic* graphic : list.slots)
    if (graphic) {
      g.where[graphic].slot = out;
      list.slots[out++] = graphic;
    }
  list.slots.resize(out);
}

struct QueuedElement {
  ICanvasElement* element;
  Handle<Component> component;  // blank once the element was taken off the queue
};

// One rebuild queue: the entries in the order of the requests, and where each queued
// element's entry is, so that queueing, removing and asking cost O(1).
struct RebuildQueue {
  std::vector<QueuedElement> entries;
  std::unordered_map<const ICanvasElement*, size_t> where;
  bool running = false;

  // Whether entry i is the live entry of its element (not blanked, not superseded).
  bool IsLive(size_t i) const {
    if (i >= entries.size() || !entries[i].component) return false;
    auto it = where.find(entries[i].element);
    return it != where.end() && it->second == i;
  }
  bool Contains(const ICanvasElement* element) const {
    auto it = where.find(element);
    return it != where.end() && entries[it->second].component;
  }
  bool Add(ICanvasElement* element) {
    if (!element || running) return false;
    Component* component = element->elementComponent();
    if (!component || Contains(element)) return false;
    where[element] = entries.size();
    entries.push_back({element, Handle<Component>(component)});
    return true;
  }
  // While the queue runs, its entries are only blanked, so the running loop stays valid.
  void Remove(const ICanvasElement* element) {
    auto it = where.find(element);
    if (it == where.end()) return;
    entries[it->second].component.reset();
    where.erase(it);
  }
  void Clear() {
    entries.clear();
    where.clear();
  }
};

struct RebuildQueues {
  RebuildQueue layout;
  RebuildQueue graphic;
};

RebuildQueues& Queues() {
  static RebuildQueues queues;
  return queues;
}

// The element, when its component is still there and active.
ICanvasElement* Live(const QueuedElement& q) {
  Component* c = q.component.get();
  if (!c || !c->gameObject() || !c->gameObject()->activeInHierarchy()) return nullptr;
  return q.element;
}

int Depth(const QueuedElement& q) {
  int depth = 0;
  Component* c = q.component.get();
  for (Transform* t = c ? c->transform() : nullptr; t && t->parent(); t = t->parent()) ++depth;
  return depth;
}

template <class F>
void Guarded(const QueuedElement& q, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Component* c = q.component.get();
    Log::Exception(std::string("Exception in the UI ") + what + " of " + (c ? c->TypeName() + " on '" + c->name() + "'" : "an element") +
                   ": " + e.what());
  } catch (...) {
    Log::Exception(std::string("Exception in the UI ") + what + ": unknown exception");
  }
}

}  // namespace

// ---- Canvas ----

void Canvas::set_scaleFactor(float factor) {
  if (!(factor > 0) || !std::isfinite(factor) || factor == scale_factor_) return;
  scale_factor_ = factor;
  for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>()) g->SetVerticesDirty();
}

void Canvas::set_pixelPerfect(bool value) {
  if (value == pixel_perfect_) return;
  pixel_perfect_ = value;
  for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>()) g->SetVerticesDirty();
}

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) root = c;
  return const_cast<Canvas*>(root);
}

Canvas* Canvas::Of(const GameObject& object) { return NearestCanvas(object, nullptr); }

void Canvas::OnEnable() { RegroupGraphics(); }
void Canvas::OnDisable() { RegroupGraphics(); }

void Canvas::RegroupGraphics() {
  // Only the graphics below this canvas's object can change canvas: each listed one is filed
  // again under its nearest canvas, without this one while it is going away.
  GameObject* object = gameObject();
  if (!object) return;
  const Canvas* exclude = isActiveAndEnabled() ? nullptr : this;
  for (Graphic* g : object->GetComponentsInChildren<Graphic>(true))
    if (GraphicRegistry::IsRegistered(g) && g->gameObject())
      GraphicRegistry::RegisterGraphicForCanvas(NearestCanvas(*g->gameObject(), exclude), g);
}

// ---- GraphicRegistry ----

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
  if (!graphic) return;
  Unregister(graphic);
  GraphicLists& g = Graphics();
  GraphicList& list = g.lists[canvas];
  g.where[graphic] = {canvas, list.slots.size()};
  list.slots.push_back(graphic);
  ++list.live;
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
  auto it = Graphics().where.find(graphic);
  if (it != Graphics().where.end() && it->second.canvas == canvas) Unregister(graphic);
}

void GraphicRegistry::Unregister(Graphic* graphic) {
  GraphicLists& g = Graphics();
  auto it = g.where.find(graphic);
  if (it == g.where.end()) return;
  auto list = g.lists.find(it->second.canvas);
  list->second.slots[it->second.slot] = nullptr;
  g.where.erase(it);
  if (--list->second.live == 0) g.lists.erase(list);
}

const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  static const std::vector<Graphic*> none;
  GraphicLists& g = Graphics();
  auto it = g.lists.find(canvas);
  if (it == g.lists.end()) return none;
  Compact(g, it->second);
  return it->second.slots;
}

bool GraphicRegistry::IsRegistered(const Graphic* graphic, const Canvas** canvas) {
  auto it = Graphics().where.find(graphic);
  if (it == Graphics().where.end()) return false;
  if (canvas) *canvas = it->second.canvas;
  return true;
}

// ---- CanvasUpdateRegistry ----

namespace {
// The rebuild queue runs once a frame, right after LateUpdate, from the first time anything
// is queued.
void RunRebuildQueue(Engine&) { CanvasUpdateRegistry::PerformUpdate(); }
void JoinFrame() {
  // Once per process: registrations are frequent, the hook's install is needed only once.
  static const bool joined = (InstallFrameStageHook(FrameStage::AfterLateUpdate, &RunRebuildQueue), true);
  (void)joined;
}
}  // namespace

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element) {
  JoinFrame();
  return Queues().layout.Add(element);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* element) {
  JoinFrame();
  return Queues().graphic.Add(element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element) {
  Queues().layout.Remove(element);
  Queues().graphic.Remove(element);
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return Queues().layout.running; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return Queues().graphic.running; }
bool CanvasUpdateRegistry::IsQueuedForGraphicRebuild(const ICanvasElement* element) {
  return Queues().graphic.Contains(element);
}
bool CanvasUpdateRegistry::IsQueuedForLayoutRebuild(const ICanvasElement* element) {
  return Queues().layout.Contains(element);
}

void CanvasUpdateRegistry::PerformUpdate() {
  RebuildQueues& queues = Queues();

  // Each pass walks the entries queued when it began (requests made meanwhile are refused)
  // and asks the live queue, by the entry's place, whether the entry still stands: an element
  // unregistered during the pass is blanked there.
  RebuildQueue& layout = queues.layout;
  layout.running = true;
  struct Ordered {
    size_t index;
    int depth;
  };
  std::vector<Ordered> order;
  order.reserve(layout.entries.size());
  for (size_t i = 0; i < layout.entries.size(); ++i)
    if (layout.IsLive(i)) order.push_back({i, Depth(layout.entries[i])});
  std::stable_sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) { return a.depth < b.depth; });
  for (CanvasUpdate stage : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout})
    for (const Ordered& o : order)
      if (layout.IsLive(o.index)) {
        QueuedElement q = layout.entries[o.index];
        if (ICanvasElement* e = Live(q)) Guarded(q, "layout rebuild", [&] { e->Rebuild(stage); });
      }
  for (const Ordered& o : order) {
    QueuedElement q = layout.entries[o.index];
    if (ICanvasElement* e = Live(q)) Guarded(q, "layout rebuild", [&] { e->LayoutComplete(); });
  }
  layout.Clear();
  layout.running = false;

  RebuildQueue& graphic = queues.graphic;
  graphic.running = true;
  const size_t count = graphic.entries.size();
  for (CanvasUpdate stage : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender})
    for (size_t i = 0; i < count; ++i)
      if (graphic.IsLive(i)) {
        QueuedElement q = graphic.entries[i];
        if (ICanvasElement* e = Live(q)) Guarded(q, "graphic rebuild", [&] { e->Rebuild(stage); });
      }
  for (size_t i = 0; i < count; ++i) {
    QueuedElement q = graphic.entries[i];
    if (ICanvasElement* e = Live(q)) Guarded(q, "graphic rebuild", [&] { e->GraphicUpdateComplete(); });
  }
  graphic.Clear();
  graphic.running = false;
}

void CanvasUpdateRegistry::Reset() {
  Queues().layout.Clear();
  Queues().graphic.Clear();
}

}  // namespace ui
namespace {
// The canvas keeps its camera as a component; scene files and scripts name a Camera.
Camera* WorldCamera(const ui::Canvas& canvas) { return dynamic_cast<Camera*>(canvas.worldCamera()); }
void SetWorldCamera(ui::Canvas& canvas, Camera* camera) { canvas.set_worldCamera(camera); }
}  // namespace

void DescribeCanvas(ClassTable& table) {
  using ui::RenderMode;
  table.Enum<RenderMode>("RenderMode")
      .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .Value("WorldSpace", RenderMode::WorldSpace);
  table.Describe<ui::Canvas, Component>("Canvas")
      .Property<&ui::Canvas::renderMode, &ui::Canvas::set_renderMode>("renderMode", kSaved)
      .Property<&WorldCamera, &SetWorldCamera>("worldCamera", kSaved)
      .Property<&ui::Canvas::scaleFactor, &ui::Canvas::set_scaleFactor>("scaleFactor", kSaved | kPositive)
      .Property<&ui::Canvas::pixelPerfect, &ui::Canvas::set_pixelPerfect>("pixelPerfect", kSaved)
      .Property<&ui::Canvas::overrideSorting, &ui::Canvas::set_overrideSorting>("overrideSorting", kSaved)
      .Property<&ui::Canvas::sortingOrder, &ui::Canvas::set_sortingOrder>("sortingOrder", kSaved);
}

}  // namespace engine
