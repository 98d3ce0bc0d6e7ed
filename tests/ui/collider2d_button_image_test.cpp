/*
 * Checks that a Collider2DButtonImage takes the pointer only where its 2D colliders lie, or only
 * outside them when inverted, and that it draws nothing. The fixture sets a 1080 x 1920 screen and
 * a canvas; Widget puts rectangles on that canvas, while Shape makes colliders on separate root
 * objects. Most checks send a screen point through the event system with Hit and compare the
 * object that comes back. The last test builds the component from scene JSON instead.
 */
#include "ui/collider2d_button_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/assets/web_texture.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/event_system.h"
#include "ui/ui_classes.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

// Counts the presses its object takes.
class Presses : public engine::Component, public engine::PointerDownHandler {
 public:
  int count = 0;
  void OnPointerDown(const std::shared_ptr<engine::PointerEventData>&) override { ++count; }
};

class Collider2DButtonImageTest : public ::testing::Test {
 protected:
  Collider2DButtonImageTest() {
    engine::Screen::SetResolution(1080, 1920);
    canvas_object = engine::CreateGameObject("Canvas");
    canvas = canvas_object->AddComponent<ui::Canvas>();
  }
  // The resolution is static state that outlives the fixture, so it is put back for the tests that
  // follow.
  ~Collider2DButtonImageTest() override { engine::Screen::ResetToDefaults(); }

  // A UI object whose rectangle spans (x, y) to (x + w, y + h) in screen pixels.
  template <class G>
  G* Widget(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
    auto* g = engine::CreateGameObject(name, parent ? parent : canvas_object)->AddComponent<G>();
    engine::RectTransform* rt = g->rectTransform();
    // With anchors and pivot all at the lower left corner, the position is an offset from the
    // parent's lower left corner and sizeDelta is the plain size. Under a parent at (300, 300), a
    // child at (0, 0) therefore starts at (300, 300) on the screen.
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_anchoredPosition({x, y});
    rt->set_sizeDelta({w, h});
    return g;
  }
  // A 2D collider on an object of its own at `at`, turned and scaled.
  template <class C>
  C* Shape(const char* name, Vector2 at, float degrees = 0, Vector2 scale = {1, 1}) {
    // No parent: the collider stays out of the canvas, so `at` is its world position.
    GameObject* o = engine::CreateGameObject(name);
    o->transform()->set_position({at.x, at.y, 0});
    o->transform()->set_eulerAngles({0, 0, degrees});
    o->transform()->set_localScale({scale.x, scale.y, 1});
    return o->AddComponent<C>();
  }
  GameObject* Hit(Vector2 screen) { return engine::EventSystem::current().Raycast(screen); }

  // Members are built before the constructor's body runs, so the engine exists when the canvas
  // object is created there.
  engine::Engine engine;
  GameObject* canvas_object = nullptr;
  ui::Canvas* canvas = nullptr;
};

// Shapes in world units, tested with the points under them on the screen: through an
// orthographic camera away from the origin, and without a camera (an overlay canvas: the
// screen point is the world point).
TEST_F(Collider2DButtonImageTest, HitsAndMissesAPolygonATurnedScaledBoxAndACircle) {
  // The rectangle fills the screen, so a miss below can only come from the colliders.
  auto* area = Widget<Collider2DButtonImage>("Area", 0, 0, 1080, 1920);
  // Box: sides 100 x 200 scaled by (2, 0.5), offset (50, 0): x 0..200, y -50..50 in its
  // frame turned by 30 degrees about (600, 1000).
  auto* box = Shape<engine::BoxCollider2D>("Box", {600, 1000}, 30, {2, 0.5f});
  box->set_size({100, 200});
  box->set_offset({50, 0});
  // Circle: radius 30 times 3 around (350, 500 + 60).
  auto* circle = Shape<engine::CircleCollider2D>("Circle", {350, 500}, 0, {1.5f, 3});
  // The scale is 1.5 by 3 and the larger factor sets the radius, 90. "circle side" lies 85 from
  // the centre and would miss with 30 * 1.5 = 45.
  circle->set_radius(30);
  circle->set_offset({0, 20});
  auto* polygon = Shape<engine::PolygonCollider2D>("Polygon", {300, 1300});
  // The slanted edge is x + y = 200 in local units: (340, 1340) is (40, 40), sum 80, inside; (410,
  // 1410) is (110, 110), sum 220, outside.
  polygon->set_points({{0, 0}, {200, 0}, {0, 200}});
  area->areaColliders = {polygon, box, circle};

  // Turns a point of the box's scaled frame into world space: (190, 45) becomes about (742, 1134).
  auto turned = [](Vector2 local) {
    float c = std::cos(30 * engine::Mathf::Deg2Rad), s = std::sin(30 * engine::Mathf::Deg2Rad);
    return Vector2{600 + local.x * c - local.y * s, 1000 + local.x * s + local.y * c};
  };
  // The unturned box would span x 600..800 and y 950..1050 and so contain (790, 1045). In the
  // turned frame that point is about (187, -56), beyond the lower side at -50, which shows that
  // the rotation is applied.
  struct Case {
    const char* what;
    Vector2 world;
    bool hit;
  } cases[] = {
      {"box far corner", turned({190, 45}), true},
      {"box near corner", turned({10, -45}), true},
      {"box past its scaled width", turned({210, 0}), false},
      {"box corner where it would be unturned", {790, 1045}, false},
      {"circle top", {350, 645}, true},
      {"circle side", {435, 560}, true},
      {"circle below", {350, 465}, false},
      {"polygon inside", {340, 1340}, true},
      {"polygon past the slanted edge", {410, 1410}, false},
      {"polygon left of it", {295, 1350}, false},
  };

  GameObject* eye = engine::CreateGameObject("Eye");
  eye->transform()->set_position({500, 900, -10});
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographicSize(700);
  for (bool with_camera : {true, false}) {
    canvas->set_renderMode(with_camera ? ui::RenderMode::ScreenSpaceCamera : ui::RenderMode::ScreenSpaceOverlay);
    canvas->set_worldCamera(with_camera ? camera : nullptr);
    // If the canvas did not hand over the expected camera, the points below would be converted for
    // the wrong mode.
    ASSERT_EQ(area->eventCamera(), with_camera ? camera : nullptr);
    for (const Case& c : cases) {
      Vector3 s = with_camera ? camera->WorldToScreenPoint({c.world.x, c.world.y, 0}) : Vector3(c.world);
      Vector2 screen{s.x, s.y};
      EXPECT_EQ(area->Raycast(screen), c.hit) << c.what << (with_camera ? " with" : " without") << " a camera";
      // The area is the only widget on the canvas, so a miss finds no object at all.
      EXPECT_EQ(Hit(screen), c.hit ? area->gameObject() : nullptr) << c.what;
    }
  }
}

TEST_F(Collider2DButtonImageTest, EmptyOverlappingAndInvertedAreas) {
  auto* behind = Widget<ui::Image>("Behind", 0, 0, 1080, 1920);
  auto* presses = behind->gameObject()->AddComponent<Presses>();
  auto* area = Widget<Collider2DButtonImage>("Area", 300, 300, 400, 400);
  auto& events = engine::EventSystem::current();

  // No colliders: nothing of the area is hit and a press reaches the widget behind it.
  events.PointerDown({500, 500});
  events.PointerUp({500, 500});
  EXPECT_EQ(presses->count, 1);
  EXPECT_EQ(Hit({500, 500}), behind->gameObject());
  // Inverted, the whole rectangle, and only it.
  area->isInverse = true;
  // The corners at 300 and 699 are just inside the rectangle, which ends at 700.
  for (Vector2 p : {Vector2{300, 300}, Vector2{699, 699}, Vector2{500, 500}}) EXPECT_EQ(Hit(p), area->gameObject());
  EXPECT_EQ(Hit({710, 500}), behind->gameObject());
  events.PointerDown({500, 500});
  // Still 1: the area took this press, so it did not reach the widget behind.
  EXPECT_EQ(presses->count, 1);

  // Two circles of radius 100 overlapping between x 450 and 550; an empty entry and a
  // destroyed collider are passed over.
  auto* left = Shape<engine::CircleCollider2D>("Left", {400, 500});
  left->set_radius(100);
  auto* right = Shape<engine::CircleCollider2D>("Right", {600, 500});
  right->set_radius(100);
  auto* gone = Shape<engine::BoxCollider2D>("Gone", {500, 500});
  gone->set_size({400, 400});
  area->areaColliders = {nullptr, gone, left, right};
  engine::Destroy(gone->gameObject());
  // Destruction is finished by the frame step; after it the list entry reads as null but keeps its
  // place.
  engine.Step(0.02f);
  ASSERT_EQ(area->areaColliders[1].get(), nullptr);
  // The destroyed box would have covered 300..700 on both axes, so the two outside points would
  // count as inside if it were still tested. All five points lie in the area's rectangle, which is
  // why the inverted pass expects the exact opposite.
  struct Case {
    Vector2 point;
    bool inside;  // in some collider
  } cases[] = {{{500, 500}, true}, {{350, 500}, true}, {{650, 500}, true}, {{500, 650}, false}, {{320, 680}, false}};
  for (bool inverse : {false, true}) {
    area->isInverse = inverse;
    for (const Case& c : cases)
      EXPECT_EQ(Hit(c.point), c.inside != inverse ? area->gameObject() : behind->gameObject())
          << c.point.x << "," << c.point.y << (inverse ? " inverted" : "");
  }
}

TEST_F(Collider2DButtonImageTest, NarrowsTheWidgetsBelowItInTheHierarchy) {
  auto* behind = Widget<ui::Image>("Behind", 0, 0, 1080, 1920);
  auto* area = Widget<Collider2DButtonImage>("Area", 300, 300, 400, 400);
  // A child whose rectangle lies partly outside the area's: the parent's colliders still decide.
  auto* child = Widget<ui::Image>("Child", 0, 0, 600, 100, area->gameObject());
  // The child spans x 300..900 and y 300..400, the area ends at x 700, and the circle reaches only
  // from 310 to 390. So (350, 350) passes every test, (500, 350) fails the circle alone, and (800,
  // 350) is also beyond the area.
  auto* circle = Shape<engine::CircleCollider2D>("Circle", {350, 350});
  circle->set_radius(40);
  area->areaColliders = {circle};
  EXPECT_EQ(Hit({350, 350}), child->gameObject());
  EXPECT_TRUE(child->Raycast({350, 350}));
  EXPECT_EQ(Hit({500, 350}), behind->gameObject());
  EXPECT_FALSE(child->Raycast({500, 350}));
  EXPECT_EQ(Hit({800, 350}), behind->gameObject());  // in the child's rectangle, beyond the area's
  // (500, 350) is outside the circle but inside the area's rectangle, so inverting lets the child
  // be hit there.
  area->isInverse = true;
  EXPECT_EQ(Hit({500, 350}), child->gameObject());
  area->isInverse = false;
  // Disabled, the area is no target and no filter: the child takes its whole rectangle.
  area->set_enabled(false);
  EXPECT_EQ(Hit({500, 350}), child->gameObject());
  EXPECT_TRUE(child->Raycast({500, 350}));
  EXPECT_EQ(Hit({450, 600}), behind->gameObject());  // in the area's rectangle, not the child's
  area->set_enabled(true);
  // Enabling the area brings the filter back: the point is outside the circle again.
  EXPECT_EQ(Hit({500, 350}), behind->gameObject());
}

TEST_F(Collider2DButtonImageTest, DrawsNothingWithASpriteAndAnOpaqueColour) {
  auto* area = Widget<Collider2DButtonImage>("Area", 0, 0, 200, 200);
  EXPECT_TRUE(area->useLegacyMeshGeneration());
  EXPECT_FALSE(Widget<ui::Image>("Plain", 0, 0, 10, 10)->useLegacyMeshGeneration());
  engine::Image picture = engine::Image::Blank(2, 2);
  // Every byte at 255 makes the sprite opaque white, so an empty mesh cannot be put down to a
  // transparent picture.
  for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = 255;
  area->AdoptSprite(engine::MakeOwnedSprite(std::make_unique<engine::Texture2D>("white", std::move(picture)), {0.5f, 0.5f}));
  area->set_color(engine::Color::Red());
  engine.Step(0.02f);
  EXPECT_TRUE(area->mesh().vertices.empty());
  EXPECT_TRUE(area->mesh().indices.empty());
  // Starts with four vertices because an empty list would pass even if OnFillVBO did nothing; it
  // has to clear them.
  std::vector<ui::UIVertex> vbo(4);
  area->OnFillVBO(vbo);
  EXPECT_TRUE(vbo.empty());
}

TEST_F(Collider2DButtonImageTest, ReadFromASceneFile) {
  // The scene names colliders, a canvas and the button image, so the built-in, UI and described
  // classes are all registered before it is read.
  engine::ComponentRegistry registry;
  engine::RegisterBuiltinComponents(registry);
  engine::RegisterUiComponents(registry);
  registry.RegisterDescribed(UiClasses());
  auto scene = nlohmann::json::parse(R"({"objects": [
    {"name": "Shapes", "children": [{"name": "Dot", "components": [{"type": "CircleCollider2D"}]}]},
    {"name": "Ui", "components": [{"type": "Canvas"}], "children": [
      {"name": "Area", "components": [{"type": "Collider2DButtonImage",
        "fields": {"areaColliders": [{"ref": "/Shapes/Dot"}, null], "isInverse": true, "raycastTarget": false,
                   "color": [1, 0, 0, 0.5]}}]},
      {"name": "None", "components": [{"type": "Collider2DButtonImage", "fields": {"areaColliders": null}}]}]}]})");
  auto tops = engine::SceneReader(registry).Build(scene, "test");
  ASSERT_EQ(tops.size(), 2u);
  // Top objects come in file order: 0 is "Shapes", 1 is "Ui".
  auto* area = tops[1]->transform()->Find("Area")->gameObject()->GetComponent<Collider2DButtonImage>();
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->isInverse);
  EXPECT_FALSE(area->raycastTarget());  // the image's own fields come with it
  EXPECT_EQ(area->color(), (engine::Color{1, 0, 0, 0.5f}));
  // The null entry is kept as an empty slot, so the list has two elements.
  ASSERT_EQ(area->areaColliders.size(), 2u);
  // The reference names the object "/Shapes/Dot" and resolves to the collider component on it.
  EXPECT_EQ(area->areaColliders[0].get(), tops[0]->transform()->Find("Dot")->gameObject()->GetComponent<engine::Collider2D>());
  EXPECT_EQ(area->areaColliders[1].get(), nullptr);
  auto* none = tops[1]->transform()->Find("None")->gameObject()->GetComponent<Collider2DButtonImage>();
  ASSERT_NE(none, nullptr);
  // A null in place of the whole list gives an empty list, and the omitted isInverse stays false.
  EXPECT_TRUE(none->areaColliders.empty());
  EXPECT_FALSE(none->isInverse);
}

}  // namespace
}  // namespace AppFramework
