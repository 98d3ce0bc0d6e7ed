#include "platform/engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "platform/engine/base/log.h"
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

std::map<const Canvas*, std::vector<Graphic*>>& GraphicLists() {
  static std::map<const Canvas*, std::vector<Graphic*>> lists;
  return lists;
}

struct QueuedElement {
  ICanvasElement* element;
  Handle<Component> component;
};

struct RebuildQueues {
  std::vector<QueuedElement> layout;
  std::vector<QueuedElement> graphic;
  bool rebuilding_layout = false;
  bool rebuilding_graphics = false;
};

RebuildQueues& Queues() {
  static RebuildQueues queues;
  return queues;
}

bool Contains(const std::vector<QueuedElement>& queue, const ICanvasElement* element) {
  return std::any_of(queue.begin(), queue.end(), [&](const QueuedElement& q) { return q.element == element; });
}

bool Queue(std::vector<QueuedElement>& queue, bool running, ICanvasElement* element) {
  if (!element || running) return false;
  Component* component = element->elementComponent();
  if (!component || Contains(queue, element)) return false;
  queue.push_back({element, Handle<Component>(component)});
  return true;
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
  // Every listed graphic is filed again under its nearest canvas, without this one while it
  // is going away.
  const Canvas* exclude = isActiveAndEnabled() ? nullptr : this;
  std::vector<Graphic*> all;
  for (auto& [canvas, list] : GraphicLists()) all.insert(all.end(), list.begin(), list.end());
  for (Graphic* g : all) {
    GraphicRegistry::Unregister(g);
    GraphicRegistry::RegisterGraphicForCanvas(g->gameObject() ? NearestCanvas(*g->gameObject(), exclude) : nullptr, g);
  }
}

// ---- GraphicRegistry ----

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
  if (!graphic) return;
  Unregister(graphic);
  GraphicLists()[canvas].push_back(graphic);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
  auto& lists = GraphicLists();
  auto it = lists.find(canvas);
  if (it == lists.end()) return;
  std::erase(it->second, graphic);
  if (it->second.empty()) lists.erase(it);
}

void GraphicRegistry::Unregister(Graphic* graphic) {
  auto& lists = GraphicLists();
  for (auto it = lists.begin(); it != lists.end();) {
    std::erase(it->second, graphic);
    it = it->second.empty() ? lists.erase(it) : std::next(it);
  }
}

const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  static const std::vector<Graphic*> none;
  auto& lists = GraphicLists();
  auto it = lists.find(canvas);
  return it == lists.end() ? none : it->second;
}

bool GraphicRegistry::IsRegistered(const Graphic* graphic, const Canvas** canvas) {
  for (auto& [c, list] : GraphicLists())
    if (std::find(list.begin(), list.end(), graphic) != list.end()) {
      if (canvas) *canvas = c;
      return true;
    }
  return false;
}

// ---- CanvasUpdateRegistry ----

namespace {
// The rebuild queue runs once a frame, right after LateUpdate, from the first time anything
// is queued.
void RunRebuildQueue(Engine&) { CanvasUpdateRegistry::PerformUpdate(); }
void JoinFrame() { InstallFrameStageHook(FrameStage::AfterLateUpdate, &RunRebuildQueue); }
}  // namespace

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element) {
  JoinFrame();
  return Queue(Queues().layout, Queues().rebuilding_layout, element);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* element) {
  JoinFrame();
  return Queue(Queues().graphic, Queues().rebuilding_graphics, element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element) {
  // While a queue runs, its entries are only blanked so the running loop stays valid.
  for (auto* queue : {&Queues().layout, &Queues().graphic})
    for (QueuedElement& q : *queue)
      if (q.element == element) q.component.reset();
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return Queues().rebuilding_layout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return Queues().rebuilding_graphics; }
bool CanvasUpdateRegistry::IsQueuedForGraphicRebuild(const ICanvasElement* element) {
  for (const QueuedElement& q : Queues().graphic)
    if (q.element == element && q.component) return true;
  return false;
}
bool CanvasUpdateRegistry::IsQueuedForLayoutRebuild(const ICanvasElement* element) {
  for (const QueuedElement& q : Queues().layout)
    if (q.element == element && q.component) return true;
  return false;
}

void CanvasUpdateRegistry::PerformUpdate() {
  RebuildQueues& queues = Queues();

  queues.rebuilding_layout = true;
  std::vector<QueuedElement> layout = queues.layout;
  std::stable_sort(layout.begin(), layout.end(),
                   [](const QueuedElement& a, const QueuedElement& b) { return Depth(a) < Depth(b); });
  for (CanvasUpdate stage : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout})
    for (QueuedElement& q : layout)
      // Re-read the live queue entry: an element unregistered during the pass is blanked there.
      if (Contains(queues.layout, q.element) && IsQueuedForLayoutRebuild(q.element))
        if (ICanvasElement* e = Live(q)) Guarded(q, "layout rebuild", [&] { e->Rebuild(stage); });
  for (QueuedElement& q : layout)
    if (ICanvasElement* e = Live(q)) Guarded(q, "layout rebuild", [&] { e->LayoutComplete(); });
  queues.layout.clear();
  queues.rebuilding_layout = false;

  queues.rebuilding_graphics = true;
  std::vector<QueuedElement> graphic = queues.graphic;
  for (CanvasUpdate stage : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender})
    for (QueuedElement& q : graphic)
      if (IsQueuedForGraphicRebuild(q.element))
        if (ICanvasElement* e = Live(q)) Guarded(q, "graphic rebuild", [&] { e->Rebuild(stage); });
  for (QueuedElement& q : graphic)
    if (ICanvasElement* e = Live(q)) Guarded(q, "graphic rebuild", [&] { e->GraphicUpdateComplete(); });
  queues.graphic.clear();
  queues.rebuilding_graphics = false;
}

void CanvasUpdateRegistry::Reset() {
  Queues().layout.clear();
  Queues().graphic.clear();
}

}  // namespace ui
}  // namespace engine
