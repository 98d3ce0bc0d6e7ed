#pragma once
// The UI event system: pointer and drag events for the objects under a pointer.
//
// Pointers are touches (or a mouse) given in screen pixels from the lower left; tests and the
// runner's input file (`gamehost run --input FILE`) inject them with PointerDown, PointerMove
// and PointerUp, which dispatch at once. Several pointers (by id) may be down at the same
// time; each has its own PointerEventData, kept while it is down and reused by the pointer.
//
// Raycast: the object under a point is the one of the topmost UI graphic (ui.h) whose
// raycastTarget is on, that is enabled on an object active in the hierarchy and whose screen
// rectangle contains the point, and that the location filters of its object and its
// ancestors accept (raycast_filter.h); topmost is the last one the renderer draws (hierarchy
// order).
// A graphic that draws nothing but keeps raycastTarget on still catches the pointer.
//
// Dispatch: an event goes to the first object, from the hit object up through its parents,
// that has an enabled component (on an active object) implementing the event's handler
// interface, and there to every such component. The sequence of one pointer:
//   down: enter/exit follow the hit (below); PointerDown goes up from the hit object, and the
//         object that took it (or else the one that would take a click) becomes the press
//         object; the object that would take a drag becomes the drag object;
//   move: enter/exit follow the hit; once the pointer has moved dragThreshold pixels from
//         where it was pressed, BeginDrag goes to the drag object (and from then on the press
//         no longer makes a click: a press object other than the drag object receives
//         PointerUp at once), then every move sends Drag;
//   up:   PointerUp goes to the press object; PointerClick follows when the object that would
//         take a click at the release point is the press object and the press is still
//         eligible; EndDrag goes to the drag object when a drag was under way; then the
//         pointer leaves (exit), as a lifted touch does.
// Enter and exit: when the hovered object changes, PointerExit goes to the previously hovered
// object and its parents up to (not including) the first ancestor it shares with the new one,
// then PointerEnter to the new one and its parents up to the same ancestor.
// An exception a handler throws is logged and the dispatch goes on.
//
// Main thread only; between frames or from inside one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/object.h"

namespace engine {

class GameObject;

class PointerEventData {
 public:
  int pointerId = 0;
  Vector2 position;        // screen pixels
  Vector2 delta;           // since the pointer's previous event
  Vector2 pressPosition;   // where it went down
  float clickTime = 0;     // unscaled time of the last press
  int clickCount = 0;      // presses in quick succession on the same object
  bool eligibleForClick = false;
  bool dragging = false;
  Handle<GameObject> pointerEnter;    // hovered object
  Handle<GameObject> pointerPress;    // the press object
  Handle<GameObject> rawPointerPress; // the object hit at the press
  Handle<GameObject> pointerDrag;     // the drag object
  Handle<GameObject> currentRaycast;  // the object hit by the latest event
};

class ClassTable;
// Describes the record PointerEventData (read-only for scripts; currentRaycast as
// pointerCurrentRaycast).
void DescribePointerEventData(ClassTable& table);

// Handler interfaces of the event system.
#define ENGINE_POINTER_HANDLER(Name, Method)                                  \
  class Name {                                                                \
   public:                                                                    \
    virtual void Method(const std::shared_ptr<PointerEventData>& data) = 0;   \
                                                                              \
   protected:                                                                 \
    ~Name() = default;                                                        \
  };
ENGINE_POINTER_HANDLER(PointerEnterHandler, OnPointerEnter)
ENGINE_POINTER_HANDLER(PointerExitHandler, OnPointerExit)
ENGINE_POINTER_HANDLER(PointerDownHandler, OnPointerDown)
ENGINE_POINTER_HANDLER(PointerUpHandler, OnPointerUp)
ENGINE_POINTER_HANDLER(PointerClickHandler, OnPointerClick)
ENGINE_POINTER_HANDLER(BeginDragHandler, OnBeginDrag)
ENGINE_POINTER_HANDLER(DragHandler, OnDrag)
ENGINE_POINTER_HANDLER(EndDragHandler, OnEndDrag)
#undef ENGINE_POINTER_HANDLER

class EventSystem final : public EngineService {
 public:
  explicit EventSystem(Engine& engine) : engine_(engine) {}
  // The current engine's event system (made on first use); throws std::logic_error without one.
  static EventSystem& current();

  // Pixels a pressed pointer moves before a drag begins.
  float dragThreshold = 10;

  void PointerDown(Vector2 position, int pointer_id = 0);
  void PointerMove(Vector2 position, int pointer_id = 0);
  void PointerUp(Vector2 position, int pointer_id = 0);

  // The object under a screen point (see Raycast above), or nullptr.
  GameObject* Raycast(Vector2 position) const;
  // The data of a pointer that is down, or nullptr.
  std::shared_ptr<PointerEventData> pointer(int pointer_id) const;

 private:
  void EnterExit(PointerEventData& data, GameObject* hovered);

  Engine& engine_;
  std::map<int, std::shared_ptr<PointerEventData>> pointers_;
};

}  // namespace engine
