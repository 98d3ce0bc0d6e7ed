/*
 * Calls a ScrollRect's drag handlers directly, with no frame step in between, and reads the result
 * from the content's anchored position. The fixture hangs the content under the view, and its
 * events carry nothing but a movement. Movements count only between a begin and an end, on an
 * enabled view.
 */
#include "platform/engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/rect_transform.h"

namespace {

using namespace engine;

class ScrollRectTest : public ::testing::Test {
 protected:
  ScrollRectTest() {
    GameObject* o = engine_.CreateGameObject("View");
    view = o->AddComponent<ui::ScrollRect>();
    content = engine_.CreateGameObject("Content", o)->AddComponent<RectTransform>();
    view->content = content;
  }
  std::shared_ptr<PointerEventData> Step(Vector2 delta) {
    auto data = std::make_shared<PointerEventData>();
    data->delta = delta;
    return data;
  }
  Engine engine_;
  ui::ScrollRect* view = nullptr;
  RectTransform* content = nullptr;
};

TEST_F(ScrollRectTest, ADragMovesTheContentAlongTheEnabledAxesOnly) {
  struct Case {
    bool horizontal, vertical;
    Vector2 moved;
  };
  for (Case c : {Case{true, true, {7, -3}}, Case{true, false, {7, 0}}, Case{false, true, {0, -3}},
                 Case{false, false, {0, 0}}}) {
    // Drags add to the position, so it is reset for each case: (4, -1) and (3, -2) sum to (7, -3),
    // and a disabled axis stays at 0.
    content->set_anchoredPosition({0, 0});
    view->horizontal = c.horizontal;
    view->vertical = c.vertical;
    view->OnDrag(Step({5, 5}));  // before the drag began: ignored
    view->OnBeginDrag(Step({}));
    view->OnDrag(Step({4, -1}));
    view->OnDrag(Step({3, -2}));
    view->OnEndDrag(Step({}));
    view->OnDrag(Step({5, 5}));  // after it ended: ignored
    EXPECT_EQ(content->anchoredPosition(), c.moved) << c.horizontal << c.vertical;
  }
}

TEST_F(ScrollRectTest, SwitchedOffItDropsTheDragAndSwitchedOnWaitsForTheNextOne) {
  view->OnBeginDrag(Step({}));
  view->OnDrag(Step({1, 1}));
  view->set_enabled(false);
  EXPECT_FALSE(view->dragging());
  view->OnDrag(Step({10, 10}));      // called directly while off
  view->OnBeginDrag(Step({}));       // nor does a drag begin while off
  view->set_enabled(true);
  view->OnDrag(Step({10, 10}));      // on again, but no drag under way
  // Only the first movement counted; both (10, 10) movements were dropped.
  EXPECT_EQ(content->anchoredPosition(), (Vector2{1, 1}));
  view->OnBeginDrag(Step({}));
  view->OnDrag(Step({2, 2}));
  // The new drag goes on from where the content stood: (1, 1) + (2, 2).
  EXPECT_EQ(content->anchoredPosition(), (Vector2{3, 3}));

  // Deactivating the object drops it too; a destroyed content is left alone.
  view->gameObject()->SetActive(false);
  view->gameObject()->SetActive(true);
  EXPECT_FALSE(view->dragging());
  view->OnBeginDrag(Step({}));
  engine_.DestroyImmediate(content->gameObject());
  // With its content gone the view has nothing to move, but the drag itself goes on until it is
  // ended.
  view->OnDrag(Step({2, 2}));
  EXPECT_TRUE(view->dragging());
}

}  // namespace
