/*
 * Tests a graphic that takes part in raycasts but contributes no geometry. One test puts it over a
 * visible button in a canvas, changes its properties, steps and renders a frame, then checks
 * queue, mesh, pixels and hit tests; the other creates it by name through the component registry.
 */
#include "ui/no_drawing_ray_cast.h"

#include <gtest/gtest.h>

#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/canvas.h"
#include "ui/ui_classes.h"

namespace AppFramework {
namespace {

using engine::Color;
using engine::GameObject;

class NoDrawingRayCastTest : public ::testing::Test {
 protected:
  // Built anew for each test, before its body runs. It shares its name with the namespace, which
  // is fine for engine::X, as lookup before :: ignores variables.
  engine::Engine engine;
};

TEST_F(NoDrawingRayCastTest, DrawsNothingQueuesNothingYetTakesRaycasts) {
  GameObject* root = engine::CreateGameObject("Canvas");
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  // A red button behind, the touch area over it.
  auto* button = engine::CreateGameObject("Button", root)->AddComponent<engine::ui::Image>();
  button->set_color(Color::Red());
  auto* area = engine::CreateGameObject("Area", root)->AddComponent<NoDrawingRayCast>();
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->raycastTarget());
  // Checked before and after the setters, so neither being added nor being changed may queue a
  // rebuild.
  EXPECT_FALSE(engine::ui::CanvasUpdateRegistry::IsQueuedForGraphicRebuild(area));
  area->set_color(Color::Blue());
  area->set_material(nullptr);
  area->rectTransform()->set_sizeDelta({300, 300});
  EXPECT_FALSE(area->verticesDirty());
  EXPECT_FALSE(engine::ui::CanvasUpdateRegistry::IsQueuedForGraphicRebuild(area));
  engine.Step(0.02f);
  EXPECT_TRUE(area->mesh().vertices.empty());

  // The frame shows the red button only: nothing blue anywhere.
  engine::Image frame;
  engine::RenderScene(engine, frame);
  int cx = engine::Screen::width() / 2, cy = engine::Screen::height() / 2;
  // Rows are stored top first while cy counts from the bottom, hence the flip; each pixel takes
  // four bytes.
  size_t i = (size_t(frame.height - 1 - cy) * size_t(frame.width) + size_t(cx)) * 4;
  EXPECT_EQ(frame.rgba[i], 255);
  EXPECT_EQ(frame.rgba[i + 2], 0);
  EXPECT_TRUE(area->mesh().vertices.empty());

  // Both are raycast targets of the canvas; the area lies later in the hierarchy, over the
  // button, and is hit at the centre.
  const auto& targets = engine::ui::GraphicRegistry::GetGraphicsForCanvas(canvas);
  EXPECT_EQ(targets.size(), 2u);
  engine::Vector2 centre{float(cx), float(cy)};
  EXPECT_TRUE(area->Raycast(centre));
  // Turning the flag off also takes the area out of the canvas's list, leaving the button.
  area->set_raycastTarget(false);
  EXPECT_FALSE(area->Raycast(centre));
  EXPECT_EQ(engine::ui::GraphicRegistry::GetGraphicsForCanvas(canvas).size(), 1u);

  // Starts with three vertices, so an empty result shows that the call clears the buffer and does
  // not merely add nothing.
  std::vector<engine::ui::UIVertex> vbo(3);
  area->OnFillVBO(vbo);
  EXPECT_TRUE(vbo.empty());
}

TEST_F(NoDrawingRayCastTest, AddedByNameOncePerObject) {
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(UiClasses());
  const engine::ComponentType* type = registry.Find("NoDrawingRayCast");
  ASSERT_NE(type, nullptr);
  GameObject* object = engine::CreateGameObject("Touch");
  engine::Component* added = type->add(*object);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->TypeName(), "NoDrawingRayCast");
  EXPECT_EQ(object->GetComponent<NoDrawingRayCast>(), added);
  // A second add is refused with null, so callers must check the result.
  EXPECT_EQ(object->AddComponent<NoDrawingRayCast>(), nullptr);  // one graphic per object
  EXPECT_EQ(object->GetComponents<engine::ui::Graphic>().size(), 1u);
}

}  // namespace
}  // namespace AppFramework
