/*
 * Turns raw pointer positions into handler calls on scene objects. Each pointer id has one shared
 * record in pointers_, created by its first press or move and reused after release; it carries the
 * press, drag and hover objects from one call to the next. PointerDown, PointerMove and PointerUp
 * refresh the position, raycast and then dispatch, while EnterExit brings the hover chain in step
 * with the hit. Handlers run inside these calls, so they see the record only as far as it has been
 * filled in.
 */
#include "platform/engine/ui/event_system.h"

#include <stdexcept>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

constexpr float kMultiClickSeconds = 0.3f;

template <class H>
bool HasHandler(GameObject* object) {
  for (Component* c : object->components())
    if (dynamic_cast<H*>(c) && c->isActiveAndEnabled()) return true;
  return false;
}

// The object, from `object` up through its parents, that takes events of handler H.
template <class H>
GameObject* HandlerObject(GameObject* object) {
  for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
    if (HasHandler<H>(t->gameObject())) return t->gameObject();
  return nullptr;
}

// Sends to every enabled handler component of `object` itself.
template <class H>
void Execute(Engine& engine, GameObject* object, const char* name, const std::shared_ptr<PointerEventData>& data,
             void (H::*method)(const std::shared_ptr<PointerEventData>&)) {
  if (!object) return;
  // The enabled check runs at each callback, so a component that an earlier handler has disabled
  // gets nothing.
  engine.SendToComponents(object, name, [&](Component& c) {
    auto* h = dynamic_cast<H*>(&c);
    if (h && c.isActiveAndEnabled()) (h->*method)(data);
  });
}

// Sends up the hierarchy; returns the object that took it.
template <class H>
GameObject* ExecuteHierarchy(Engine& engine, GameObject* start, const char* name,
                             const std::shared_ptr<PointerEventData>& data,
                             void (H::*method)(const std::shared_ptr<PointerEventData>&)) {
  GameObject* target = HandlerObject<H>(start);
  Execute(engine, target, name, data, method);
  return target;
}

// Walks depth first, parent before children, and each later hit overwrites top, so a child beats
// its parent and a later sibling beats an earlier one. An inactive object ends the walk for its
// whole subtree, while a disabled graphic or a miss still lets the children be tested.
void CollectHits(GameObject* object, Vector2 p, GameObject*& top) {
  if (!object->activeInHierarchy()) return;
  if (auto* g = object->GetComponent<ui::Graphic>(); g && g->isActiveAndEnabled() && g->raycastTarget()) {
    if (RectTransform* rt = g->rectTransform()) {
      ui::Rect r = ui::ScreenRect(*rt);
      // The far edges are excluded: with x 0 and width 100, 0 hits and 100 does not, so two
      // adjoining rectangles never both claim their shared edge.
      if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height && g->PassesRaycastFilters(p))
        top = object;
    }
  }
  Transform* t = object->transform();
  for (int i = 0; i < t->childCount(); ++i) CollectHits(t->GetChild(i)->gameObject(), p, top);
}

bool IsAncestorOrSelf(GameObject* ancestor, GameObject* object) {
  return ancestor && object && object->transform()->IsChildOf(ancestor->transform());
}

}  // namespace

EventSystem& EventSystem::current() {
  Engine* e = Engine::Current();
  if (!e) throw std::logic_error("the event system needs a running engine");
  return e->Service<EventSystem>();
}

GameObject* EventSystem::Raycast(Vector2 position) const {
  GameObject* top = nullptr;
  // The result is carried across the roots, so a hit under a later root replaces one under an
  // earlier root.
  for (GameObject* root : engine_.RootObjects()) CollectHits(root, position, top);
  return top;
}

std::shared_ptr<PointerEventData> EventSystem::pointer(int pointer_id) const {
  auto it = pointers_.find(pointer_id);
  return it == pointers_.end() ? nullptr : it->second;
}

void EventSystem::EnterExit(PointerEventData& data, GameObject* hovered) {
  GameObject* old = data.pointerEnter.get();
  if (old == hovered) return;
  auto shared = pointers_[data.pointerId];
  // The first ancestor both share (inclusive), or nullptr.
  GameObject* common = nullptr;
  // Moving from C in A/B/C to D in A/D makes A common: C and B get exits, D gets an enter, A gets
  // neither.
  for (Transform* t = old ? old->transform() : nullptr; t && !common; t = t->parent())
    if (IsAncestorOrSelf(t->gameObject(), hovered)) common = t->gameObject();
  // Both chains are fixed before a handler runs, so reparenting inside a handler does not change
  // who is told.
  std::vector<Handle<GameObject>> leaving, entering;
  for (Transform* t = old ? old->transform() : nullptr; t && t->gameObject() != common; t = t->parent())
    leaving.emplace_back(t->gameObject());
  for (Transform* t = hovered ? hovered->transform() : nullptr; t && t->gameObject() != common; t = t->parent())
    entering.emplace_back(t->gameObject());
  data.pointerEnter = hovered;
  for (auto& h : leaving)
    Execute<PointerExitHandler>(engine_, h.get(), "OnPointerExit", shared, &PointerExitHandler::OnPointerExit);
  for (auto& h : entering)
    Execute<PointerEnterHandler>(engine_, h.get(), "OnPointerEnter", shared, &PointerEnterHandler::OnPointerEnter);
}

void EventSystem::PointerDown(Vector2 position, int pointer_id) {
  auto& slot = pointers_[pointer_id];
  if (!slot) slot = std::make_shared<PointerEventData>();
  auto data = slot;
  if (data->pointerPress || data->pointerDrag) PointerUp(data->position, pointer_id);  // a lost release
  // EnterExit finds the shared record through this id, so a new record needs it before the hover
  // update.
  data->pointerId = pointer_id;
  data->delta = position - data->position;
  data->position = position;
  data->pressPosition = position;
  data->eligibleForClick = true;
  data->dragging = false;
  GameObject* hit = Raycast(position);
  data->currentRaycast = hit;
  EnterExit(*data, hit);
  GameObject* press = ExecuteHierarchy<PointerDownHandler>(engine_, hit, "OnPointerDown", data,
                                                           &PointerDownHandler::OnPointerDown);
  if (!press) press = HandlerObject<PointerClickHandler>(hit);
  float now = static_cast<float>(engine_.time().unscaled_time);
  if (press && press == data->pointerPress.get() && now - data->clickTime < kMultiClickSeconds)
    ++data->clickCount;
  else
    data->clickCount = 1;
  data->clickTime = now;
  data->pointerPress = press;
  data->rawPointerPress = hit;
  data->pointerDrag = HandlerObject<DragHandler>(hit);
}

void EventSystem::PointerMove(Vector2 position, int pointer_id) {
  auto& slot = pointers_[pointer_id];
  if (!slot) {
    slot = std::make_shared<PointerEventData>();
    slot->pointerId = pointer_id;
    slot->position = position;
  }
  auto data = slot;
  data->delta = position - data->position;
  data->position = position;
  GameObject* hit = Raycast(position);
  data->currentRaycast = hit;
  EnterExit(*data, hit);
  GameObject* drag = data->pointerDrag.get();
  // Without a drag object the distance moved is not looked at, so the press stays eligible for a
  // click.
  if (!drag) return;
  // Squared lengths are compared: with a threshold of 10, a move of (6, 8) from the press gives 36
  // + 64 = 100 and starts the drag.
  if (!data->dragging && (position - data->pressPosition).sqrMagnitude() >= dragThreshold * dragThreshold) {
    data->dragging = true;
    data->eligibleForClick = false;
    Execute<BeginDragHandler>(engine_, drag, "OnBeginDrag", data, &BeginDragHandler::OnBeginDrag);
    if (GameObject* press = data->pointerPress.get(); press && press != drag) {
      Execute<PointerUpHandler>(engine_, press, "OnPointerUp", data, &PointerUpHandler::OnPointerUp);
      // Cleared so that the release does not send this object a second OnPointerUp.
      data->pointerPress = nullptr;
    }
  }
  // The handle is read again because a handler above can have changed it through the shared
  // record.
  if (data->dragging && data->pointerDrag)
    Execute<DragHandler>(engine_, data->pointerDrag.get(), "OnDrag", data, &DragHandler::OnDrag);
}

void EventSystem::PointerUp(Vector2 position, int pointer_id) {
  auto it = pointers_.find(pointer_id);
  if (it == pointers_.end()) return;
  auto data = it->second;
  data->delta = position - data->position;
  data->position = position;
  GameObject* hit = Raycast(position);
  data->currentRaycast = hit;
  GameObject* press = data->pointerPress.get();
  Execute<PointerUpHandler>(engine_, press, "OnPointerUp", data, &PointerUpHandler::OnPointerUp);
  // The release may hit a different child than the press did, as long as both climb to the same
  // click handler.
  if (press && data->eligibleForClick && HandlerObject<PointerClickHandler>(hit) == press)
    Execute<PointerClickHandler>(engine_, press, "OnPointerClick", data, &PointerClickHandler::OnPointerClick);
  if (data->dragging && data->pointerDrag)
    Execute<EndDragHandler>(engine_, data->pointerDrag.get(), "OnEndDrag", data, &EndDragHandler::OnEndDrag);
  // Cleared only after the handlers above, which can still read the press and drag state.
  data->eligibleForClick = false;
  data->dragging = false;
  data->pointerPress = nullptr;
  data->rawPointerPress = nullptr;
  data->pointerDrag = nullptr;
  // With nothing hovered there is no common ancestor, so exits go all the way up to the root.
  EnterExit(*data, nullptr);
}


void DescribePointerEventData(ClassTable& table) {
  using D = PointerEventData;
  table.Describe<D>("PointerEventData")
      .Property<&D::pointerId>("pointerId")
      .Property<&D::position>("position")
      .Property<&D::delta>("delta")
      .Property<&D::pressPosition>("pressPosition")
      .Property<&D::clickTime>("clickTime")
      .Property<&D::clickCount>("clickCount")
      .Property<&D::eligibleForClick>("eligibleForClick")
      .Property<&D::dragging>("dragging")
      .Property<&D::pointerEnter>("pointerEnter")
      .Property<&D::pointerPress>("pointerPress")
      .Property<&D::rawPointerPress>("rawPointerPress")
      .Property<&D::pointerDrag>("pointerDrag")
      .Property<&D::currentRaycast>("pointerCurrentRaycast");
}

}  // namespace engine
