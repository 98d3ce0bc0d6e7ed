/*
 * Checks how graphics turn change requests into meshes and how raycast targets are filed under
 * canvases. A change marks a graphic dirty and queues it in CanvasUpdateRegistry; Engine::Step
 * then runs the queue, which reaches Rebuild and, through it, OnPopulateMesh with a MeshBuilder,
 * so a new mesh is looked at only after a Step. Filing in GraphicRegistry is checked straight
 * after the change, with no Step between. CountingGraphic, Disabler and Stretch hook into the
 * build path to count, disturb or alter a build. The CanvasTest cases share a fixture with an
 * Engine and a log capture; the plain TEST cases use neither.
 */
#include "platform/engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/base/layers.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/default_controls.h"
#include "platform/engine/ui/mesh_builder.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

using ui::CanvasUpdateRegistry;
using ui::Graphic;
using ui::GraphicRegistry;

TEST(Color32, RoundsHalvesToEvenAndClamps) {
  struct Case {
    // The 1.5 and 2.5 rows work as a pair: both must give 2, while rounding halves up would turn
    // 2.5 into 3. 127.5 cannot tell the two rules apart, as it gives 128 either way. NaN needs its
    // own row because it fails every range comparison, and converting it to an integer unchecked
    // is undefined.
    float in;
    uint8_t out;
  } cases[] = {{0, 0},      {1, 255},     {-3, 0},        {7, 255},  {0.5f, 128},  // 127.5 -> 128 (even)
               {1.5f / 255, 2}, {2.5f / 255, 2}, {0.2f, 51}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 255}};
  for (const Case& c : cases) EXPECT_EQ(Color32::From({c.in, 0, 0, 0}).r, c.out) << c.in;
  // 0.3f * 255 is 76.5 in floats: the even 76.
  EXPECT_EQ(Color32::From({0.1f, 0.2f, 0.3f, 0.4f}), Color32(26, 51, 76, 102));
}

TEST(MeshBuilder, QuadsStreamsAndBadIndices) {
  ui::MeshBuilder b;
  ui::UIVertex q[4];
  // Each vertex carries its own index as x, so later checks can tell from a position which vertex
  // they got.
  for (int i = 0; i < 4; ++i) q[i].position = Vector3(float(i), 0);
  b.AddUIVertexQuad(q);
  EXPECT_EQ(b.currentVertCount(), 4);
  // Two triangles that share the diagonal between vertices 0 and 2.
  EXPECT_EQ(b.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  b.AddTriangle(0, 1, 99);  // points past the vertices: dropped from the mesh
  ui::Mesh mesh;
  b.FillMesh(mesh);
  // The whole bad triangle goes, including its valid corners 0 and 1, which leaves the quad's 6
  // indices.
  EXPECT_EQ(mesh.indices.size(), 6u);
  std::vector<ui::UIVertex> stream;
  b.GetUIVertexStream(stream);
  ASSERT_EQ(stream.size(), 6u);
  // The stream has one vertex per index, not per stored vertex: entry 3 stands for indices[3],
  // which is 2, so its x is 2.
  EXPECT_EQ(stream[3].position.x, 2);
  ui::UIVertex v;
  b.PopulateUIVertex(v, 2);
  EXPECT_EQ(v.position.x, 2);
  v.color = Color32(1, 2, 3, 4);
  b.SetUIVertex(v, 2);
  // With 4 vertices the valid range is 0 to 3, so -1 and 4 lie just outside at either end. Both
  // calls must return and leave vertex 2 as it was set.
  b.SetUIVertex(v, -1);
  b.SetUIVertex(v, 4);
  EXPECT_EQ(b.vertices()[2].color, Color32(1, 2, 3, 4));
}

// A graphic that counts its builds.
class CountingGraphic : public Graphic {
 public:
  // builds goes up with each OnPopulateMesh call, layouts with each Rebuild call for the Layout
  // stage, so a rebuild that makes no mesh can be told from one that does.
  int builds = 0;
  int layouts = 0;
  void Rebuild(ui::CanvasUpdate stage) override {
    if (stage == ui::CanvasUpdate::Layout) ++layouts;
    // Must stay for every stage: the base class does the actual rebuild and leads to
    // OnPopulateMesh, so without it builds would remain 0.
    Graphic::Rebuild(stage);
  }

 protected:
  void OnPopulateMesh(ui::MeshBuilder& b) override {
    ++builds;
    Graphic::OnPopulateMesh(b);
  }
};

// Disables another graphic when it rebuilds.
class Disabler : public CountingGraphic {
 public:
  // While this is null the object acts as a plain CountingGraphic, which lets a test run a normal
  // first frame before setting it.
  Graphic* victim = nullptr;
  void Rebuild(ui::CanvasUpdate stage) override {
    // Runs before its own build and while the registry is still going through its queue, so the
    // victim is taken off in the middle of the pass.
    if (stage == ui::CanvasUpdate::PreRender && victim) victim->set_enabled(false);
    CountingGraphic::Rebuild(stage);
  }
};

// An effect that doubles the x of every vertex.
class Stretch : public ui::BaseMeshEffect {
 public:
  // Works on vertices already in the builder. PopulateUIVertex fills a local vertex, so the
  // doubled x reaches the mesh only through SetUIVertex; the vertex count stays the same
  // throughout the loop.
  void ModifyMesh(ui::MeshBuilder& b) override {
    for (int i = 0; i < b.currentVertCount(); ++i) {
      ui::UIVertex v;
      b.PopulateUIVertex(v, i);
      v.position.x *= 2;
      b.SetUIVertex(v, i);
    }
  }
};

// gtest makes a new fixture for each test, so queues and objects start from a new Engine. log is
// declared after engine, so it is constructed later and destroyed first.
class CanvasTest : public ::testing::Test {
 protected:
  Engine engine;
  LogCapture log;
};

}  // namespace
}  // namespace engine

// The macros are used at global scope with qualified names, which is why both namespaces are
// closed above and opened again below. Stretch is no Graphic and has no entry here.
ENGINE_GRAPHIC_ADD_DECLARE(engine::CountingGraphic)
ENGINE_GRAPHIC_ADD_DEFINE(engine::CountingGraphic)
ENGINE_GRAPHIC_ADD_DECLARE(engine::Disabler)
ENGINE_GRAPHIC_ADD_DEFINE(engine::Disabler)

namespace engine {
namespace {

TEST_F(CanvasTest, RequestsQueueOneRebuildPerFrameAfterLateUpdate) {
  GameObject* object = CreateGameObject("G");
  auto* g = object->AddComponent<CountingGraphic>();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->verticesDirty());  // enabling asks for every rebuild
  EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(g));
  int told = 0;
  // The callback refers to the local told, which goes away before the fixture's engine does; the
  // id is what takes the callback off again.
  int id = g->RegisterDirtyVerticesCallback([&] { ++told; });
  g->set_color(Color::Red());
  g->SetVerticesDirty();
  // Each request tells the callback, even though the graphic was dirty from the start. Telling is
  // per request, while building is per frame: the Step below makes one mesh out of all of them.
  EXPECT_EQ(told, 2);
  engine.Step(0.02f);
  EXPECT_EQ(g->builds, 1);
  EXPECT_EQ(g->layouts, 1);
  EXPECT_FALSE(g->verticesDirty());
  ASSERT_EQ(g->mesh().vertices.size(), 4u);
  EXPECT_EQ(g->mesh().vertices[0].color, Color32(255, 0, 0, 255));
  engine.Step(0.02f);
  EXPECT_EQ(g->builds, 1);  // nothing asked
  // The size change has to queue the graphic by itself, as nothing here calls SetVerticesDirty
  // before the next Step.
  g->rectTransform()->set_sizeDelta({10, 20});
  engine.Step(0.02f);
  EXPECT_EQ(g->builds, 2);
  EXPECT_EQ(g->meshRectSize().x, 10);
  g->UnregisterDirtyVerticesCallback(id);
  g->SetVerticesDirty();
  EXPECT_EQ(told, 3);  // the rect change told it once; after unregistering nothing
}

TEST_F(CanvasTest, DisabledGraphicsAreNotQueuedAndDestroyedOnesAreSkipped) {
  auto* g = CreateGameObject("G")->AddComponent<CountingGraphic>();
  // Enabling had queued the graphic, so disabling must take that entry off, and the request that
  // follows must not put it back.
  g->set_enabled(false);
  EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(g));
  g->SetVerticesDirty();
  EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(g));
  auto* h = CreateGameObject("H")->AddComponent<CountingGraphic>();
  // h was enabled and therefore queued, so it is destroyed with its entry still waiting for the
  // Step.
  DestroyImmediate(h->gameObject());
  engine.Step(0.02f);  // the queued entry of the destroyed graphic is skipped
  EXPECT_EQ(g->builds, 0);
}

TEST_F(CanvasTest, AGraphicTakenOffTheQueueAndQueuedAgainInOneFrameIsRebuilt) {
  auto* g = CreateGameObject("G")->AddComponent<CountingGraphic>();
  engine.Step(0.02f);
  ASSERT_EQ(g->builds, 1);
  g->set_color(Color::Red());
  // Disabling takes off the entry made by the colour change, and enabling adds a new one before
  // any Step. The registry must not mistake the new entry for the one taken off.
  g->set_enabled(false);
  EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(g));
  g->set_enabled(true);
  EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(g));
  engine.Step(0.02f);
  // One more build, not two: being queued twice in a frame still gives a single rebuild, and it
  // uses the colour set before the graphic was disabled.
  EXPECT_EQ(g->builds, 2);
  EXPECT_EQ(g->mesh().vertices[0].color, Color32(255, 0, 0, 255));
}

TEST_F(CanvasTest, AnElementTakenOffTheQueueDuringThePassIsSkipped) {
  auto* first = CreateGameObject("First")->AddComponent<CountingGraphic>();
  auto* d = CreateGameObject("Disabler")->AddComponent<Disabler>();
  auto* later = CreateGameObject("Later")->AddComponent<CountingGraphic>();
  // victim is still null here, so all three build once and the counts below start from 1.
  engine.Step(0.02f);
  ASSERT_EQ(later->builds, 1);
  d->victim = later;
  // The order of these requests matters: the Disabler has to come ahead of its victim in the
  // queue, or later would be built before it could be taken off.
  first->SetVerticesDirty();
  d->SetVerticesDirty();
  later->SetVerticesDirty();
  engine.Step(0.02f);
  EXPECT_EQ(first->builds, 2);
  EXPECT_EQ(d->builds, 2);
  EXPECT_EQ(later->builds, 1);  // taken off while the queue ran
  EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(later));
}

TEST_F(CanvasTest, RaycastListsKeepTheirOrderThroughRemovalsAndACanvasRefilesOnlyItsOwnGraphics) {
  GameObject* root = CreateGameObject("Root");
  auto* canvas = root->AddComponent<ui::Canvas>();
  GameObject* panel = CreateGameObject("Panel", root);
  std::vector<Graphic*> all;
  // Every tenth graphic goes on the panel, 100 of 1000. Their indices are even, so switching off
  // the odd ones leaves 500 listed, with all 100 of the panel's among them.
  for (int i = 0; i < 1000; ++i)
    all.push_back(CreateGameObject("G" + std::to_string(i), i % 10 == 0 ? panel : root)->AddComponent<ui::Image>());
  for (size_t i = 1; i < all.size(); i += 2) all[i]->set_raycastTarget(false);
  std::vector<Graphic*> expected;
  for (size_t i = 0; i < all.size(); i += 2) expected.push_back(all[i]);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas), expected);
  all[1]->set_raycastTarget(true);  // listed again, at the end
  expected.push_back(all[1]);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas), expected);

  // A canvas on the panel takes the panel's graphics; the others keep their place in order.
  auto* inner = panel->AddComponent<ui::Canvas>();
  std::vector<Graphic*> in_panel, outside;
  // Splits the expected order without disturbing it: 100 graphics under the panel and 401 outside,
  // the last of them being all[1].
  for (Graphic* g : expected) (g->transform()->parent() == panel->transform() ? in_panel : outside).push_back(g);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas), outside);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(inner), in_panel);
  const ui::Canvas* listed = nullptr;
  ASSERT_TRUE(GraphicRegistry::IsRegistered(in_panel[0], &listed));
  EXPECT_EQ(listed, inner);
  inner->set_enabled(false);
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(inner).empty());
  // Disabling the inner canvas hands its 100 graphics back to the outer one. Only the count is
  // compared, 501, so this check says nothing about where in the list they land.
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas).size(), expected.size());
  GraphicRegistry::UnregisterGraphicForCanvas(inner, all[0]);  // not listed there: nothing
  EXPECT_TRUE(GraphicRegistry::IsRegistered(all[0]));
  // Removal works only with the canvas that lists the graphic, which is now the outer one.
  GraphicRegistry::UnregisterGraphicForCanvas(canvas, all[0]);
  EXPECT_FALSE(GraphicRegistry::IsRegistered(all[0]));
  DestroyImmediate(root);
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(canvas).empty());
}

TEST_F(CanvasTest, MeshEffectsRewriteTheBuiltMesh) {
  GameObject* object = CreateGameObject("G");
  auto* g = object->AddComponent<ui::Image>();
  g->rectTransform()->set_sizeDelta({10, 10});
  engine.Step(0.02f);
  // A 10 wide rectangle around its centre runs from -5 to 5, and vertex 2 is on the right edge.
  // The effect doubles that to 10.
  EXPECT_EQ(g->mesh().vertices[2].position.x, 5);
  auto* effect = object->AddComponent<Stretch>();
  // Adding the effect must itself request a build, otherwise the next Step would keep the old
  // mesh.
  EXPECT_TRUE(g->verticesDirty());
  engine.Step(0.02f);
  EXPECT_EQ(g->mesh().vertices[2].position.x, 10);
  effect->set_enabled(false);
  engine.Step(0.02f);
  // Back to 5 rather than 10 or 20, because each build starts from fresh vertices and not from the
  // last result.
  EXPECT_EQ(g->mesh().vertices[2].position.x, 5);
}

TEST_F(CanvasTest, RaycastTargetsAreListedUnderTheirNearestEnabledCanvas) {
  GameObject* root = CreateGameObject("Root");
  auto* outer = root->AddComponent<ui::Canvas>();
  GameObject* panel = CreateGameObject("Panel", root);
  auto* g = CreateGameObject("G", panel)->AddComponent<ui::Image>();
  EXPECT_EQ(g->canvas(), outer);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(outer), std::vector<Graphic*>{g});
  // The new canvas is closer to g than the outer one, so g changes lists at once, yet rootCanvas
  // still leads to the outermost.
  auto* inner = panel->AddComponent<ui::Canvas>();
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(inner), std::vector<Graphic*>{g});
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(outer).empty());
  EXPECT_EQ(inner->rootCanvas(), outer);
  inner->set_enabled(false);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(outer), std::vector<Graphic*>{g});
  // Three ways off the list follow: the flag, an inactive object and destruction. The first two
  // are undone to show that the graphic is listed again.
  g->set_raycastTarget(false);
  EXPECT_FALSE(GraphicRegistry::IsRegistered(g));
  g->set_raycastTarget(true);
  g->gameObject()->SetActive(false);
  EXPECT_FALSE(GraphicRegistry::IsRegistered(g));
  g->gameObject()->SetActive(true);
  EXPECT_TRUE(GraphicRegistry::IsRegistered(g));
  DestroyImmediate(root);
  EXPECT_FALSE(GraphicRegistry::IsRegistered(g));
}

TEST_F(CanvasTest, AMovedGraphicIsListedUnderItsNewCanvas) {
  auto* canvas = CreateGameObject("Root")->AddComponent<ui::Canvas>();
  auto* g = CreateGameObject("Loose")->AddComponent<ui::Image>();
  // Graphics without a canvas are filed too, under the null key.
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(nullptr), std::vector<Graphic*>{g});
  // Clears the request made on enabling; without this Step the verticesDirty check below would
  // hold even if the move requested nothing.
  engine.Step(0.02f);
  g->transform()->SetParent(canvas->transform());
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas), std::vector<Graphic*>{g});
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(nullptr).empty());
  EXPECT_TRUE(g->verticesDirty());  // laid out against a new parent
  g->transform()->SetParent(nullptr);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(nullptr), std::vector<Graphic*>{g});
}

TEST_F(CanvasTest, RaycastHitsTheRectangleOnlyWhileTheFlagIsOn) {
  auto* g = CreateGameObject("G")->AddComponent<ui::Image>();
  ui::Rect r = ui::ScreenRect(*g->rectTransform());
  // One point lies a unit inside the rectangle's corner, the other a unit left of its edge.
  Vector2 inside{r.x + 1, r.y + 1}, outside{r.x - 1, r.y};
  EXPECT_TRUE(g->Raycast(inside));
  EXPECT_FALSE(g->Raycast(outside));
  g->set_raycastTarget(false);
  EXPECT_FALSE(g->Raycast(inside));
}

TEST_F(CanvasTest, CanvasSettingsAndPixelSnap) {
  GameObject* root = CreateGameObject("Root");
  auto* canvas = root->AddComponent<ui::Canvas>();
  // Zero and infinity are both refused and leave the factor at its initial 1.
  canvas->set_scaleFactor(0);
  canvas->set_scaleFactor(std::numeric_limits<float>::infinity());
  EXPECT_EQ(canvas->scaleFactor(), 1);
  canvas->set_scaleFactor(2);
  EXPECT_EQ(canvas->scaleFactor(), 2);
  auto* g = CreateGameObject("G", root)->AddComponent<ui::Image>();
  EXPECT_EQ(g->PixelAdjustPoint({0.3f, 0.3f}).x, 0.3f);
  canvas->set_pixelPerfect(true);
  Vector2 snapped = g->PixelAdjustPoint({0.3f, 0.3f});
  ui::Rect area = ui::ScreenRect(*g->rectTransform());
  // The pivot's screen x plus the local offset times the scale factor of 2 gives the point's
  // screen x, which must be a whole pixel once snapped.
  float px = area.x + g->rectTransform()->pivot().x * area.width + snapped.x * 2;
  EXPECT_FLOAT_EQ(px, std::round(px));
  EXPECT_EQ(canvas->renderMode(), ui::RenderMode::ScreenSpaceOverlay);
  EXPECT_EQ(canvas->worldCamera(), nullptr);
}

TEST_F(CanvasTest, ExceptionsInARebuildAreLoggedAndTheOthersGoOn) {
  class Throwing : public ui::Image {
   protected:
    void OnPopulateMesh(ui::MeshBuilder&) override { throw std::runtime_error("broken mesh"); }
  };
  GameObject* bad = CreateGameObject("Bad");
  // The class is local to this test, so the finished component is handed over instead of being
  // made by type.
  bad->AddComponent(std::make_unique<Throwing>());
  auto* good = CreateGameObject("Good")->AddComponent<CountingGraphic>();
  engine.Step(0.02f);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "broken mesh"));
  // bad was queued first, so the throw happens before good has its turn.
  EXPECT_EQ(good->builds, 1);
}

TEST(Layers, DefaultAndUiByName) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  // Lookup is case sensitive, and an unknown name gives -1 since 0 is a real layer. In the other
  // direction, a layer without a name gives an empty string.
  EXPECT_EQ(LayerMask::NameToLayer("ui"), -1);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::LayerToName(5), "UI");
  EXPECT_EQ(LayerMask::LayerToName(31), "");
}

TEST_F(CanvasTest, StockImageIsAWhiteCentredElementAtTheTop) {
  GameObject* a = DefaultControls::CreateImage({});
  GameObject* b = DefaultControls::CreateImage({});
  // Each call must make a new object, not hand out a shared one.
  ASSERT_NE(a, b);
  EXPECT_EQ(a->transform()->parent(), nullptr);
  auto* rect = a->GetComponent<RectTransform>();
  EXPECT_EQ(rect->pivot(), Vector2(0.5f, 0.5f));
  EXPECT_EQ(rect->anchorMin(), Vector2(0.5f, 0.5f));
  EXPECT_EQ(rect->anchorMax(), Vector2(0.5f, 0.5f));
  auto* image = a->GetComponent<ui::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_EQ(image->color(), Color::White());
}

}  // namespace
}  // namespace engine
