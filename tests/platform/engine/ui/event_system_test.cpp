/*
 * Sends pointer presses, moves and releases to EventSystem and compares the handler calls with an
 * expected sequence. Handlers writes every call as "object:event" through g_log into the fixture's
 * log, so both the receiver and the order are checked. The fixture sets a 100 x 100 screen, on
 * which a centred 40 x 40 panel covers 30 to 70 on both axes and (50, 50) hits it. RefuseAll turns
 * hits away through the location filter interface.
 */
#include "platform/engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/raycast_filter.h"
#include "platform/engine/ui/ui.h"

namespace {

using namespace engine;

// Components are made by AddComponent and get no log passed in, so they reach it through this
// global. It points to a log only during a fixture's life; Note must not run outside it.
std::vector<std::string>* g_log = nullptr;

class Handlers : public Component, public PointerEnterHandler, public PointerExitHandler,
                 public PointerDownHandler, public PointerUpHandler, public PointerClickHandler,
                 public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  void Note(const char* e) { g_log->push_back(name() + ":" + e); }
  void OnPointerEnter(const std::shared_ptr<PointerEventData>&) override { Note("enter"); }
  void OnPointerExit(const std::shared_ptr<PointerEventData>&) override { Note("exit"); }
  void OnPointerDown(const std::shared_ptr<PointerEventData>&) override { Note("down"); }
  void OnPointerUp(const std::shared_ptr<PointerEventData>&) override { Note("up"); }
  void OnPointerClick(const std::shared_ptr<PointerEventData>&) override { Note("click"); }
  void OnBeginDrag(const std::shared_ptr<PointerEventData>&) override { Note("begin"); }
  void OnDrag(const std::shared_ptr<PointerEventData>&) override { Note("drag"); }
  void OnEndDrag(const std::shared_ptr<PointerEventData>&) override { Note("end"); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  EventSystemTest() {
    // The resolution is shared static state, hence the reset in the destructor: without it the
    // small screen would carry over to later tests.
    Screen::SetResolution(100, 100);
    g_log = &log_;
  }
  ~EventSystemTest() override {
    Screen::ResetToDefaults();
    g_log = nullptr;
  }
  // A 40 x 40 graphic at the screen's centre.
  GameObject* Panel(const char* name, GameObject* parent = nullptr, bool handlers = true) {
    GameObject* o = engine_.CreateGameObject(name, parent);
    o->AddComponent<ui::Image>()->rectTransform()->set_sizeDelta({40, 40});
    // Without handlers the panel can still be hit by a raycast but takes no event itself.
    if (handlers) o->AddComponent<Handlers>();
    return o;
  }
  Engine engine_;
  std::vector<std::string> log_;
};

TEST_F(EventSystemTest, ATapClicksTheTopmostGraphicAndAHandlerlessChildPassesItToItsParent) {
  GameObject* back = Panel("back");
  Panel("front", nullptr, true);
  Panel("label", GameObject::Find("front"), false);  // on top, no handlers: its parent takes them
  EventSystem& es = EventSystem::current();
  // All three panels cover this point. label is hit first and its parent front takes the events,
  // so back gets none. The release 2 units away still counts as a click.
  es.PointerDown({50, 50});
  es.PointerUp({52, 50});
  EXPECT_EQ(log_, (std::vector<std::string>{"front:enter", "front:down", "front:up", "front:click", "front:exit"}));
  (void)back;
}

// A location filter that refuses every point.
class RefuseAll : public Component, public ui::ICanvasRaycastFilter {
 public:
  bool IsRaycastLocationValid(Vector2, const Camera*) override { return false; }
};

TEST_F(EventSystemTest, OnlyEnabledLocationFiltersOfTheObjectAndItsAncestorsAreAsked) {
  GameObject* back = Panel("back", nullptr, false);
  GameObject* front = Panel("front", nullptr, false);
  GameObject* label = Panel("label", front, false);
  EventSystem& es = EventSystem::current();
  ASSERT_EQ(es.Raycast({50, 50}), label);
  // The filter sits on the parent, so it is asked for label as an ancestor's and for front as its
  // own; both drop out and the hit falls to back.
  auto* filter = front->AddComponent<RefuseAll>();
  EXPECT_EQ(es.Raycast({50, 50}), back);  // refuses for front and for label below it
  filter->set_enabled(false);
  EXPECT_EQ(es.Raycast({50, 50}), label);
  // The graphic's own Raycast must follow the same filters as the search through the EventSystem.
  EXPECT_TRUE(label->GetComponent<ui::Image>()->Raycast({50, 50}));
  filter->set_enabled(true);
  EXPECT_FALSE(label->GetComponent<ui::Image>()->Raycast({50, 50}));
}

TEST_F(EventSystemTest, ADragPastTheThresholdBeginsDragsEndsAndMakesNoClick) {
  Panel("p");
  EventSystem& es = EventSystem::current();
  es.PointerDown({50, 50});
  es.PointerMove({50, 55});  // below the threshold
  // 12 units from the press, where 5 was too little. This one move gives both "begin" and the
  // first "drag"; the next gives the second "drag". On release "up" comes before "end", and the
  // drag rules out a click.
  es.PointerMove({50, 62});
  es.PointerMove({50, 64});
  es.PointerUp({50, 64});
  EXPECT_EQ(log_, (std::vector<std::string>{"p:enter", "p:down", "p:begin", "p:drag", "p:drag", "p:up", "p:end",
                                            "p:exit"}));
}

TEST_F(EventSystemTest, ARaycastTargetSwitchedOffLetsThePointerThroughAndReleasingElsewhereMakesNoClick) {
  Panel("back");
  GameObject* cover = Panel("cover", nullptr, false);
  EventSystem& es = EventSystem::current();
  EXPECT_EQ(es.Raycast({50, 50}), cover);
  // With the flag on, cover would be hit and, having neither handlers nor a parent, leave back
  // without events.
  cover->GetComponent<ui::Image>()->set_raycastTarget(false);
  es.PointerDown({50, 50});
  // Outside the panel's 30 to 70. The press target still gets its "up" but no click, and as no
  // PointerMove was sent, no drag begins despite the distance.
  es.PointerUp({95, 95});
  EXPECT_EQ(log_, (std::vector<std::string>{"back:enter", "back:down", "back:up", "back:exit"}));
}

TEST_F(EventSystemTest, EveryEnabledHandlerOnTheDragObjectTakesEachDragEvent) {
  GameObject* p = Panel("p");
  p->AddComponent<Handlers>();
  // Panel already added one Handlers, so there are three, two of them enabled. Both log the same
  // object name, so each event shows up twice, and both get it before the next event starts.
  p->AddComponent<Handlers>()->set_enabled(false);
  EventSystem& es = EventSystem::current();
  es.PointerDown({50, 50});
  es.PointerMove({50, 62});
  es.PointerUp({50, 62});
  EXPECT_EQ(log_, (std::vector<std::string>{"p:enter", "p:enter", "p:down", "p:down", "p:begin", "p:begin",
                                            "p:drag", "p:drag", "p:up", "p:up", "p:end", "p:end", "p:exit",
                                            "p:exit"}));
}

}  // namespace
