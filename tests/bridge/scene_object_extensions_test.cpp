/*
 * Checks the methods that scripts call on a game object: touch blocking, sorting order, particle
 * emission, parked Lua tables and the registrations for updates, timers, following, scene loads
 * and destruction. A test builds objects in C++, runs a Lua chunk in which the object is obj, and
 * then compares components or Lua globals such as n and err. Several of these methods add a
 * component on first use, so the tests also check that a repeated call reuses it, that one marked
 * for destruction is passed over and that an object being destroyed refuses a new one.
 */
#include "bridge/scene_object_extensions.h"

#include <gtest/gtest.h>

#include "bridge/bridge_support.h"
#include "bridge/bridge_classes.h"
#include "platform/engine/animation/particle_system.h"
#include "platform/engine/cameras/sorting_group.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/ui.h"

// The UI's raycast-only graphic as setEatTouch finds it: by its registered name (the bridge
// does not use src/ui); like the UI's, it draws nothing and takes the touches on its rectangle.
namespace bridge_test {
class RaycastOnlyGraphic : public engine::ui::Graphic {
 public:
  std::string TypeName() const override { return "NoDrawingRayCast"; }
  // Rebuild requests are dropped, since this graphic has no geometry or material of its own to
  // refresh.
  void SetVerticesDirty() override {}
  void SetMaterialDirty() override {}
  void OnFillVBO(std::vector<engine::ui::UIVertex>& vertices) override { vertices.clear(); }
};
}  // namespace bridge_test

ENGINE_GRAPHIC_ADD_DECLARE(bridge_test::RaycastOnlyGraphic)
ENGINE_GRAPHIC_ADD_DEFINE(bridge_test::RaycastOnlyGraphic)

namespace {

using bridge_test::BridgeTest;
using engine::GameObject;
using engine::ui::Canvas;

class ExtensionsTest : public BridgeTest {
 public:
  // The registry is a single shared instance. The stub is registered under the same text that its
  // TypeName returns, so the lookup by name and the search by type name in the test agree.
  ExtensionsTest() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
    registry.RegisterDescribed(AppFramework::BridgeClasses());
    registry.Register<bridge_test::RaycastOnlyGraphic>("NoDrawingRayCast");
  }
  GameObject* Make(const char* name, GameObject* parent = nullptr) { return engine_.CreateGameObject(name, parent); }
  Canvas* Overriding(GameObject* o, int order) {
    auto* c = o->AddComponent<Canvas>();
    c->set_overrideSorting(true);
    c->set_sortingOrder(order);
    return c;
  }
};

TEST_F(ExtensionsTest, SetEatTouchAddsOneRaycastOnlyGraphicThatCatchesTheTouch) {
  GameObject* back = Make("back");
  back->AddComponent<engine::ui::Image>()->rectTransform()->set_sizeDelta({40, 40});
  GameObject* cover = Make("cover");
  // Even with false the method adds the graphic, only with its raycast target off, so the touch
  // falls through to back. The later call with true switches on the same graphic, and cover takes
  // the touch at the same point.
  Run(cover, "obj:setEatTouch(false)");
  auto* g = dynamic_cast<engine::ui::Graphic*>(cover->GetComponent(
      [](const engine::Component& c) { return c.TypeName() == "NoDrawingRayCast"; }));
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->raycastTarget());
  g->rectTransform()->set_sizeDelta({40, 40});
  EXPECT_EQ(engine::EventSystem::current().Raycast({50, 100}), back);
  Run(cover, "obj:setEatTouch(true)");
  EXPECT_TRUE(g->raycastTarget());
  EXPECT_EQ(engine::EventSystem::current().Raycast({50, 100}), cover);
  EXPECT_EQ(cover->GetComponents<engine::ui::Graphic>().size(), 1u);
  // An object with another UI graphic refuses it: a Lua error, nothing added.
  EXPECT_THROW(Run(back, "obj:setEatTouch(true)"), luart::LuaException);
  EXPECT_EQ(back->GetComponents<engine::ui::Graphic>().size(), 1u);
}

TEST_F(ExtensionsTest, SortingOrderReachesTheFirstOverridingCanvasAndGroupOfEachBranch) {
  GameObject* root = Make("root");
  GameObject* child = Make("child", root);
  Canvas* child_canvas = Overriding(child, 1);
  GameObject* grandchild = Make("grandchild", child);
  Canvas* grand_canvas = Overriding(grandchild, 2);
  GameObject* other = Make("other", root);
  auto* plain = other->AddComponent<Canvas>();  // not overriding: untouched, search goes on
  GameObject* deep = Make("deep", other);
  deep->SetActive(false);  // inactive objects are walked too
  auto* group = deep->AddComponent<engine::SortingGroup>();
  GameObject* below_group = Make("below", deep);
  auto* inner_group = below_group->AddComponent<engine::SortingGroup>();
  // The 5 goes down each branch until an overriding canvas or a sorting group takes it. child
  // takes it, so grandchild keeps 2; the group on deep takes it, so the one below keeps 0. The
  // canvas on other does not override and lets the search pass.
  Run(root, "obj:setSortingOrder(5)");
  EXPECT_EQ(child_canvas->sortingOrder(), 5);
  EXPECT_EQ(grand_canvas->sortingOrder(), 2);
  EXPECT_EQ(plain->sortingOrder(), 0);
  EXPECT_EQ(group->sortingOrder, 5);
  EXPECT_EQ(inner_group->sortingOrder, 0);
  // The start object's own canvas does not end the search below it.
  Run(child, "obj:setSortingOrder(7)");
  EXPECT_EQ(child_canvas->sortingOrder(), 7);
  EXPECT_EQ(grand_canvas->sortingOrder(), 7);
}

TEST_F(ExtensionsTest, GetSortingOrderAddsAnOverridingCanvasOnce) {
  GameObject* o = Make("o");
  // Asking an object without a canvas adds one that overrides sorting and returns its order, 0.
  // The second call finds that canvas and returns the 4 set in between.
  EXPECT_EQ(Eval("(function(o) return o:getSortingOrder() end)(engine.GameObject.Find('o'))"), "0");
  auto* c = o->GetComponent<Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->overrideSorting());
  c->set_sortingOrder(4);
  EXPECT_EQ(Eval("engine.GameObject.Find('o'):getSortingOrder()"), "4");
  EXPECT_EQ(o->GetComponents<Canvas>().size(), 1u);
}

TEST_F(ExtensionsTest, ParticleMethodsSwitchEmissionAndReportTheLongestLifetime) {
  GameObject* fx = Make("fx");
  auto* a = fx->AddComponent<engine::ParticleSystem>();
  a->main.startLifetime.constant = 1.5f;
  GameObject* child = Make("child", fx);
  auto* b = child->AddComponent<engine::ParticleSystem>();
  b->main.startLifetime = {engine::ParticleSystemCurveMode::TwoConstants, 3, 1, 9};
  Run(fx, "left = obj:stopParticleEmissionAndReturnMaxLeftTime()");
  // The answer is the longest time over the object and its child: 1.5 from a and 3 from b give 3.
  // The 9 in b's curve is not the number used.
  EXPECT_EQ(Eval("left"), "3");
  EXPECT_FALSE(a->emission.enabled);
  EXPECT_FALSE(b->emission.enabled);
  Run(fx, "obj:playParticleEmission(); max = obj:getParticleMaxLeftTime()");
  EXPECT_TRUE(b->emission.enabled);
  EXPECT_EQ(Eval("max"), "3");
  GameObject* none = Make("none");
  Run(none, "nothing = obj:stopParticleEmissionAndReturnMaxLeftTime()");
  EXPECT_EQ(Eval("nothing"), "0");
}

TEST_F(ExtensionsTest, LuaTablesParkOnAnObjectAndADestroyedObjectIsALuaError) {
  GameObject* o = Make("o");
  // Setting nil drops only the object's hold on the table; t still refers to it and can read hp.
  Run(o, "obj:setLuaTable({ hp = 3 }); t = obj:getLuaTable(); obj:setLuaTable(nil); gone = obj:getLuaTable()");
  EXPECT_EQ(Eval("t.hp"), "3");
  EXPECT_EQ(Eval("gone"), "nil");
  Run(o, "kept = obj");
  engine::DestroyImmediate(o);
  // kept outlives the object it stands for, and a call through it must end in a Lua error.
  EXPECT_THROW(state_.DoString("kept:Update_Lua(function() end)"), luart::LuaException);
  EXPECT_THROW(state_.DoString("engine.GameObject.New('x'):addSchedule('not a function', 1, 1)"), luart::LuaException);
}

}  // namespace

// A component already marked for destruction is passed over by the get-or-add of every
// registration: the function lands on a new component and goes on after the old one is gone.
namespace {

TEST_F(ExtensionsTest, GetOrAddPassesOverAComponentMarkedForDestruction) {
  struct Case {
    const char* component;
    const char* add;     // adds the component (with a function that does nothing)
    const char* again;   // the registration after the Destroy, in the same frame
    int frames;
    const char* expected;  // n afterwards
  };
  // The two update cases count one call per frame, 5 in 5 frames. The timer ends after its 3 runs
  // although 10 frames pass, the follow action stops itself in its first callback, and the destroy
  // listener stays at 0 while the object lives.
  const Case cases[] = {
      {"UpdateExtBehaviour", "obj:Update_Lua(function() end)", "obj:Update_Lua(function() n = n + 1 end)", 5, "5"},
      {"LateUpdateExtBehaviour", "obj:LateUpdate_Lua(function() end)", "obj:LateUpdate_Lua(function() n = n + 1 end)",
       5, "5"},
      {"TimerExtBehaviour", "obj:addSchedule(function() end, 0.02, 1)",
       "obj:addSchedule(function() n = n + 1 end, 0.02, 3)", 10, "3"},
      {"PositionOffectExtBehaviour", "obj:KeepPositionFollow(goal.transform, 1, 0, nil, nil)",
       "obj:KeepPositionFollow(goal.transform, 100, 0, function() n = n + 1; obj:StopPositionAction() end, nil)", 5,
       "1"},
      {"OnDestroyExtBehaviour", "obj:getOnDestroyExtBehaviour()",
       "local d = obj:getOnDestroyExtBehaviour(); "
       "d.mOnDestroyListeners = d.mOnDestroyListeners + function() n = n + 1 end",
       3, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    GameObject* o = Make("o");
    Run(o, "n = 0; goal = engine.GameObject.New('goal'); goal.transform.position = engine.Vector3.New(1, 0, 0)");
    Run(o, c.add);
    engine_.Step(0.02f);
    // Both calls share one chunk, so the marked component is still on the object when the
    // registration looks for one. If it were reused, the function would go with it and n would
    // fall short.
    Run(o, std::string("engine.GameObject.Destroy(obj:GetComponent('") + c.component + "')); " + c.again);
    for (int i = 0; i < c.frames; ++i) engine_.Step(0.02f);
    EXPECT_EQ(Eval("n"), c.expected);
    EXPECT_EQ(o->GetComponents([&](const engine::Component& x) { return x.TypeName() == c.component; }).size(), 1u);
    // The destroy listener belongs to the living component: it runs when the object goes.
    engine::DestroyImmediate(o);
    if (std::string(c.component) == "OnDestroyExtBehaviour") {
      EXPECT_EQ(Eval("n"), "1");
    }
    // goal is a separate object and does not go with o. The step lets its destruction happen
    // before the next case makes another goal.
    Run(nullptr, "engine.GameObject.Destroy(goal)");
    engine_.Step(0.02f);
  }
}

}  // namespace

// While its object is being destroyed, a registration that needs a new component fails with an
// error that names the component as scripts know it.
namespace {

TEST_F(ExtensionsTest, ARegistrationOnAnObjectBeingDestroyedNamesTheComponentItCannotAdd) {
  struct Case {
    const char* registration;
    const char* component;
  };
  const Case cases[] = {
      {"obj:addSchedule(function() end, 1, 1)", "TimerExtBehaviour"},
      {"obj:Update_Lua(function() end)", "UpdateExtBehaviour"},
      {"obj:KeepPositionFollow(obj.transform, 1, 0, nil, nil)", "PositionOffectExtBehaviour"},
      {"obj:LoadSceneAsync('Level', function() end)", "LoadSceneExtBehaviour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registration);
    GameObject* o = Make("Doomed");
    // err is cleared first so that the message of the case before cannot pass for this one. The
    // listener is added while the object is alive and makes its registration during the
    // destruction; pcall keeps the error, for the timer "cannot add TimerExtBehaviour to 'Doomed':
    // the object is being destroyed".
    Run(o, std::string("err = nil; local d = obj:getOnDestroyExtBehaviour(); "
                       "d.mOnDestroyListeners = d.mOnDestroyListeners + function() "
                       "local ok, e = pcall(function() ") +
               c.registration + " end); err = e end");
    engine::DestroyImmediate(o);
    EXPECT_EQ(Eval("err"), std::string("cannot add ") + c.component + " to 'Doomed': the object is being destroyed");
  }
}

}  // namespace
