#include "ui/fixed_nest_scroll_rect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/builtin_components.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/ui.h"
#include "ui/ui_classes.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::PointerEventData;
using engine::RectTransform;
using engine::Vector2;
using engine::ui::ScrollRect;

std::shared_ptr<PointerEventData> Move(Vector2 delta) {
  auto data = std::make_shared<PointerEventData>();
  data->delta = delta;
  return data;
}

class FixedNestScrollRectTest : public ::testing::Test {
 protected:
  FixedNestScrollRectTest() { engine::Screen::SetResolution(400, 400); }
  ~FixedNestScrollRectTest() override { engine::Screen::ResetToDefaults(); }

  // A scroll view covering the screen, with its content as a child; both axes scroll.
  ScrollRect* View(const std::string& name, GameObject* parent) {
    GameObject* o = engine_.CreateGameObject(name, parent);
    o->AddComponent<engine::ui::Image>()->rectTransform()->set_sizeDelta({400, 400});
    auto* view = o->AddComponent<ScrollRect>();
    view->content = engine_.CreateGameObject(name + "Content", o)->AddComponent<RectTransform>();
    return view;
  }
  // outer > its content > inner (with the router) > its content; the frame runs Start.
  void Nest() {
    outer = View("Outer", nullptr);
    inner = View("Inner", outer->content->gameObject());
    router = inner->gameObject()->AddComponent<FixedNestScrollRect>();
    engine_.Step(0.02f);
  }
  Vector2 Moved(ScrollRect* view) { return view->content->anchoredPosition(); }
  // A drag begun on the router and its first step.
  void BeginWith(Vector2 first_step) {
    router->OnBeginDrag(Move({}));
    router->OnDrag(Move(first_step));
  }

  engine::Engine engine_;
  ScrollRect* outer = nullptr;
  ScrollRect* inner = nullptr;
  FixedNestScrollRect* router = nullptr;
};

TEST_F(FixedNestScrollRectTest, EachStepLeavesOnTheViewWhoseAxisFitsItsAngle) {
  Nest();
  struct Step {
    Vector2 delta;
    bool horizontal;
  };
  const Step steps[] = {
      {{0, 0}, false},      // no movement
      {{5, 0}, true},       // 90 degrees
      {{0, 5}, false},      // 0
      {{-5, 0}, true},      // 90
      {{5, 5}, false},      // exactly 45
      {{-3, 0}, true},
      {{-5, 5}, false},     // exactly 45
      {{0.1f, 0}, true},
      {{5, -5}, false},     // exactly 135
      {{5, 4.99f}, true},   // just above 45
      {{-5, -5}, false},    // exactly 135
      {{-5, -4.99f}, true}, // just below 135
      {{4.99f, -5}, false}, // just above 135
      {{0, -5}, false},     // 180
  };
  for (bool inner_vertical : {true, false}) {
    inner->vertical = inner_vertical;
    router->OnBeginDrag(Move({}));
    // The choice is made again at every step of one drag.
    for (const Step& s : steps) {
      router->OnDrag(Move(s.delta));
      bool inner_on = s.horizontal != inner_vertical;
      EXPECT_EQ(inner->enabled(), inner_on) << inner_vertical << " " << s.delta.x << "," << s.delta.y;
      EXPECT_EQ(outer->enabled(), !inner_on) << inner_vertical << " " << s.delta.x << "," << s.delta.y;
    }
    router->OnEndDrag(Move({}));
    EXPECT_TRUE(inner->enabled());
    EXPECT_TRUE(outer->enabled());
  }
}

// The views come from a scene description; swipes go through the event system.
TEST_F(FixedNestScrollRectTest, ASwipeMovesTheFittingViewAtEveryStepAndTheOtherOnlyAtTheFirst) {
  engine::ComponentRegistry registry;
  engine::RegisterUiComponents(registry);
  registry.RegisterDescribed(UiClasses());
  struct Case {
    bool inner_vertical;
    Vector2 step;
    bool inner_follows;  // else the outer view follows every step
  };
  for (Case c : {Case{true, {20, 0}, false}, Case{true, {0, 20}, true}, Case{false, {20, 0}, true},
                 Case{false, {0, -20}, false}}) {
    std::string vertical = c.inner_vertical ? "true" : "false";
    auto tops = engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Outer", "components": [
         {"type": "Image"},
         {"type": "RectTransform", "fields": {"sizeDelta": [400, 400]}},
         {"type": "ScrollRect", "fields": {"content": {"ref": "/Outer/Content"}}}],
       "children": [{"name": "Content", "components": [{"type": "RectTransform"}], "children": [
         {"name": "Inner", "components": [
            {"type": "Image"},
            {"type": "RectTransform", "fields": {"sizeDelta": [400, 400]}},
            {"type": "ScrollRect", "fields": {"horizontal": true, "vertical": )" + vertical + R"(,
                                              "content": {"ref": "/Outer/Content/Inner/Content"}}},
            {"type": "FixedNestScrollRect"}],
          "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]}]}
    ]})"), "nest");
    ASSERT_EQ(tops.size(), 1u);
    engine_.Step(0.02f);
    ScrollRect* out = tops[0]->GetComponent<ScrollRect>();
    ScrollRect* in = GameObject::Find("/Outer/Content/Inner")->GetComponent<ScrollRect>();
    ASSERT_TRUE(out && in);

    auto& events = engine::EventSystem::current();
    Vector2 at{200, 200};
    events.PointerDown(at);
    for (int i = 0; i < 3; ++i) events.PointerMove(at = at + c.step);  // the first move begins the drag
    events.PointerUp(at);

    Vector2 all = c.step * 3.0f, first = c.step;
    if (!c.inner_vertical && c.step.y != 0) first = {0, 0};  // a horizontal inner view takes no y
    ScrollRect* follower = c.inner_follows ? in : out;
    ScrollRect* other = c.inner_follows ? out : in;
    EXPECT_EQ(Moved(follower), all) << c.inner_vertical << " " << c.step.x << "," << c.step.y;
    EXPECT_EQ(Moved(other), c.inner_follows ? c.step : first) << c.inner_vertical << " " << c.step.x;
    EXPECT_TRUE(in->enabled());
    EXPECT_TRUE(out->enabled());
    engine_.DestroyImmediate(tops[0]);
  }
}

TEST_F(FixedNestScrollRectTest, WithOneScrollViewOrNoneNothingIsRoutedOrSwitched) {
  // One: the inner view scrolls on its own through the event system.
  inner = View("Lone", engine_.CreateGameObject("Panel"));
  router = inner->gameObject()->AddComponent<FixedNestScrollRect>();
  inner->vertical = false;
  engine_.Step(0.02f);
  auto& events = engine::EventSystem::current();
  events.PointerDown({200, 200});
  events.PointerMove({200, 220});  // vertical: would switch a horizontal inner view off
  events.PointerMove({230, 220});
  events.PointerUp({230, 220});
  EXPECT_TRUE(inner->enabled());
  EXPECT_EQ(Moved(inner), (Vector2{30, 0}));

  // None: the router under a parent without views leaves the view elsewhere alone.
  GameObject* bare = engine_.CreateGameObject("Bare", engine_.CreateGameObject("Holder"));
  auto* alone = bare->AddComponent<FixedNestScrollRect>();
  engine_.Step(0.02f);
  alone->OnBeginDrag(Move({}));
  alone->OnDrag(Move({5, 0}));
  alone->OnEndDrag(Move({}));
  EXPECT_TRUE(inner->enabled());
}

TEST_F(FixedNestScrollRectTest, AViewSwitchedOffWhenSearchedIsStillFound) {
  outer = View("Outer", nullptr);
  inner = View("Inner", outer->content->gameObject());
  outer->set_enabled(false);
  router = inner->gameObject()->AddComponent<FixedNestScrollRect>();
  engine_.Step(0.02f);
  EXPECT_FALSE(outer->enabled());  // the search switches nothing
  BeginWith({5, 0});  // across the vertical inner view: the outer one goes on
  EXPECT_TRUE(outer->enabled());
  EXPECT_FALSE(inner->enabled());
  router->OnEndDrag(Move({}));
}

TEST_F(FixedNestScrollRectTest, TheInnerVerticalFlagIsReadOnlyWhenADragBegins) {
  Nest();
  router->OnBeginDrag(Move({}));
  inner->vertical = false;
  router->OnDrag(Move({5, 0}));
  EXPECT_FALSE(inner->enabled());  // still routed as a vertical inner view
  EXPECT_TRUE(outer->enabled());
  router->OnEndDrag(Move({}));
  BeginWith({5, 0});
  EXPECT_TRUE(inner->enabled());
  EXPECT_FALSE(outer->enabled());
  router->OnEndDrag(Move({}));
}

TEST_F(FixedNestScrollRectTest, AnObjectWithoutParentNeverSearches) {
  // Two views on one root object would make a pair, if it searched.
  inner = View("Root", nullptr);
  outer = inner->gameObject()->AddComponent<ScrollRect>();
  router = inner->gameObject()->AddComponent<FixedNestScrollRect>();
  engine_.Step(0.02f);
  engine_.Step(0.02f);
  BeginWith({5, 0});
  EXPECT_TRUE(inner->enabled());
  EXPECT_TRUE(outer->enabled());
  router->OnEndDrag(Move({}));
}

TEST_F(FixedNestScrollRectTest, AfterReparentingTheNextFrameSearchesAgainAndSwitchesNothingOn) {
  Nest();
  ScrollRect* other = View("Other", nullptr);
  BeginWith({5, 0});
  ASSERT_FALSE(inner->enabled());
  inner->transform()->SetParent(other->content->transform());
  engine_.Step(0.02f);
  EXPECT_FALSE(inner->enabled());  // the search left it off
  router->OnDrag(Move({0, 5}));     // vertical: the new outer view goes off, the old one is left
  EXPECT_FALSE(other->enabled());
  EXPECT_TRUE(outer->enabled());
  EXPECT_TRUE(inner->enabled());
  router->OnEndDrag(Move({}));
  EXPECT_TRUE(other->enabled());
}

TEST_F(FixedNestScrollRectTest, TheInnerViewDestroyedMidDragLeavesTheOuterOneHandled) {
  Nest();
  BeginWith({5, 0});  // the inner view goes off, the outer one follows
  engine_.Destroy(inner);
  engine_.Step(0.02f);
  router->OnDrag(Move({7, 0}));
  router->OnDrag(Move({0, 5}));  // vertical: the outer view goes off; the inner one is gone
  EXPECT_FALSE(outer->enabled());
  router->OnEndDrag(Move({}));
  EXPECT_TRUE(outer->enabled());
  EXPECT_EQ(Moved(outer), (Vector2{12, 5}));
}

}  // namespace
}  // namespace AppFramework
