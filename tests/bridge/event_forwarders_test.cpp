/*
 * Drives engine events through the components that forward them to Lua functions, and checks what
 * the functions receive and what happens when they fail, replace themselves or destroy their
 * object. A table holds one row per event: its setup builds a scene, a recorder is registered, and
 * the returned action raises the event. Further tests cover closed Lua states, components added to
 * inactive objects, and the listener lists, whose raises work on a snapshot. The fixture's engine,
 * Lua globals and captured log are shared by all steps of a test, so scenes are cleared between
 * rows.
 */
#include "bridge/event_forwarders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_support.h"
#include "bridge/listener_list.h"
#include "platform/engine/animation/animation.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/files/input.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/ui.h"

namespace {

using bridge_test::BridgeTest;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Adds to the bridge fixture a recorder kept in Lua globals, named objects at a position, and
// single frames of a fixed length.
class ForwarderTest : public BridgeTest {
 public:
  // Registers a recorder through the scene-object method `method`: each call counts in
  // `calls` and leaves its argument (true when there is none) in `got`.
  void Record(GameObject* obj, const std::string& method) {
    // Registering starts the count again, so one test can record one event after another. A
    // missing argument is stored as true, while a false argument stays false; the pause event
    // relies on that difference.
    Run(obj, "calls = 0; got = nil; obj:" + method +
                 "(function(a, ...) calls = calls + 1; if a == nil then got = true else got = a end end)");
  }
  // The global must have been set by Record or by a chunk first: an unset one reads as "nil", and
  // std::stoi throws on it.
  int Calls() { return std::stoi(Eval("calls")); }
  GameObject* Make(const char* name, Vector3 at = {}) {
    GameObject* o = engine_.CreateGameObject(name);
    o->transform()->set_position(at);
    return o;
  }
  // The FixedUpdate and physics rows expect one call per frame, so they depend on this step length
  // yielding one fixed step.
  void Frame() { engine_.Step(0.02f); }
};

// One event of the table. The setup runs before the recorder is registered and the returned action
// after it, so only what the action causes is counted.
struct Row {
  const char* method;
  // Builds what the event needs on `obj` and returns the action that raises it once.
  std::function<std::function<void()>(ForwarderTest&, GameObject*)> setup;
  const char* check;  // a Lua expression on `got` that must be true
};

// Only the subject gets a body, and its gravity is off so that it stays beside the other box
// between frames. The trigger flag goes on the other box, which is the one the trigger events hand
// to Lua.
void Solid2D(ForwarderTest& t, GameObject* obj, bool trigger) {
  auto* body = obj->AddComponent<engine::Rigidbody2D>();
  body->set_gravityScale(0);
  obj->AddComponent<engine::BoxCollider2D>();
  GameObject* other = t.Make("other", {0.5f, 0, 0});
  other->AddComponent<engine::BoxCollider2D>()->set_isTrigger(trigger);
}
void Solid3D(ForwarderTest& t, GameObject* obj, bool trigger) {
  obj->AddComponent<engine::Rigidbody>()->useGravity = false;
  obj->AddComponent<engine::BoxCollider>();
  GameObject* other = t.Make("other", {0.5f, 0, 0});
  other->AddComponent<engine::BoxCollider>()->isTrigger = trigger;
}
// The pair touches in the first step; the second keeps it; then the other object leaves.
std::function<void()> Steps(ForwarderTest& t, int phase) {
  // Phase 0 runs one frame, for enter. Phase 1 runs two, so stay is raised once. Phase 2 runs two,
  // moves the other object to x = 50 and runs a third, for exit. The test is captured by
  // reference, so the action must not outlive it.
  return [&t, phase] {
    t.Frame();
    if (phase >= 1) t.Frame();
    if (phase == 2) {
      // The lookup is by name, so no "other" of an earlier row may still exist.
      engine::GameObject::Find("other")->transform()->set_position({50, 0, 0});
      t.Frame();
    }
  };
}
void Button(GameObject* obj) {
  // The pointer rows aim at or near (50, 100), the middle of the fixture's 100 x 200 screen, and
  // use (5, 5) as a point off the image.
  auto* image = obj->AddComponent<engine::ui::Image>();
  image->rectTransform()->set_sizeDelta({40, 40});
}

// Rows for events without an argument check for true, the value the recorder stores in that case.
// The others look at a field that tells this event's argument from a default or an earlier one.
const Row kRows[] = {
    {"Onacceleration_Lua",
     [](ForwarderTest& t, GameObject*) {
       // These values are exact in binary floating point, so the Lua check can compare them with
       // ==.
       engine::Input::set_acceleration({0.25f, -0.5f, -1});
       return std::function<void()>([&t] { t.Frame(); });
     },
     "got.x == 0.25 and got.y == -0.5 and got.z == -1"},
    {"AnimationEvent_Lua",
     [](ForwarderTest&, GameObject* obj) {
       return std::function<void()>([obj] {
         engine::AnimationEvent e;
         // The function name selects the method the event calls on the object; the string
         // parameter is what reaches Lua.
         e.functionName = "Event";
         e.stringParameter = "hit";
         engine::SendAnimationEvent(obj, e);
       });
     },
     "got == 'hit'"},
    {"OnCollisionEnter2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, false); return Steps(t, 0); },
     "got.gameObject.name == 'other' and got.otherCollider.gameObject.name == 'subject' and got.contactCount > 0"},
    {"OnCollisionStay2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, false); return Steps(t, 1); },
     "got.collider.gameObject.name == 'other'"},
    {"OnCollisionExit2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, false); return Steps(t, 2); },
     "got.gameObject.name == 'other'"},
    {"OnTriggerEnter2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, true); return Steps(t, 0); },
     "got.gameObject.name == 'other' and got.isTrigger"},
    {"OnTriggerStay2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, true); return Steps(t, 1); },
     "got.gameObject.name == 'other'"},
    {"OnTriggerExit2D_Lua", [](ForwarderTest& t, GameObject* o) { Solid2D(t, o, true); return Steps(t, 2); },
     "got.gameObject.name == 'other'"},
    {"OnCollisionEnter_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, false); return Steps(t, 0); },
     "got.gameObject.name == 'other' and got.contactCount == 1"},
    {"OnCollisionStay_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, false); return Steps(t, 1); },
     "got.collider.gameObject.name == 'other'"},
    {"OnCollisionExit_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, false); return Steps(t, 2); },
     "got.transform.position.x == 50"},
    {"OnTriggerEnter_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, true); return Steps(t, 0); },
     "got.gameObject.name == 'other' and got.isTrigger"},
    {"OnTriggerStay_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, true); return Steps(t, 1); },
     "got.gameObject.name == 'other'"},
    {"OnTriggerExit_Lua", [](ForwarderTest& t, GameObject* o) { Solid3D(t, o, true); return Steps(t, 2); },
     "got.gameObject.name == 'other'"},
    {"Update_Lua", [](ForwarderTest& t, GameObject*) { return std::function<void()>([&t] { t.Frame(); }); },
     "got == true"},
    {"LateUpdate_Lua", [](ForwarderTest& t, GameObject*) { return std::function<void()>([&t] { t.Frame(); }); },
     "got == true"},
    {"FixedUpdate_Lua", [](ForwarderTest& t, GameObject*) { return std::function<void()>([&t] { t.Frame(); }); },
     "got == true"},
    {"OnBecameVisible_Lua",
     [](ForwarderTest& t, GameObject* o) {
       // In front of the camera, which stays at the origin, so the first frame already makes the
       // renderer visible.
       o->transform()->set_position({0, 0, 10});
       o->AddComponent<engine::MeshRenderer>();
       t.Make("camera")->AddComponent<engine::Camera>();
       return std::function<void()>([&t] { t.Frame(); });
     },
     "got == true"},
    {"OnBecameInvisible_Lua",
     [](ForwarderTest& t, GameObject* o) {
       o->transform()->set_position({0, 0, 10});
       o->AddComponent<engine::MeshRenderer>();
       t.Make("camera")->AddComponent<engine::Camera>();
       return std::function<void()>([&t, o] {
         t.Frame();
         // The object has to be seen for one frame before it can become invisible, so it moves
         // behind the camera only after the first frame.
         o->transform()->set_position({0, 0, -10});
         t.Frame();
       });
     },
     "got == true"},
    {"OnApplicationFocus_Lua",
     [](ForwarderTest& t, GameObject*) { return std::function<void()>([&t] { t.engine_.SendApplicationFocus(true); }); },
     "got == true"},
    {"OnApplicationPause_Lua",
     [](ForwarderTest& t, GameObject*) { return std::function<void()>([&t] { t.engine_.SendApplicationPause(false); }); },
     "got == false"},
    {"OnPointerEnter_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] { engine::EventSystem::current().PointerMove({50, 100}); });
     },
     "got.position.x == 50 and got.pointerEnter.name == 'subject'"},
    {"OnPointerExit_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         // The pointer must be over the image first, or there is nothing to leave. The check on x
         // = 5 shows that the argument carries the new position.
         engine::EventSystem::current().PointerMove({50, 100});
         engine::EventSystem::current().PointerMove({5, 5});
       });
     },
     "got.position.x == 5"},
    {"OnPointerDown_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] { engine::EventSystem::current().PointerDown({55, 105}); });
     },
     "got.pressPosition.x == 55 and got.pointerCurrentRaycast.name == 'subject'"},
    {"OnPointerUp_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         engine::EventSystem::current().PointerDown({55, 105});
         // Released one unit beside the press, so x = 56 can only come from the release.
         engine::EventSystem::current().PointerUp({56, 105});
       });
     },
     "got.position.x == 56"},
    {"OnPointerClick_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         // Press and release at one point on the same object make a single click.
         engine::EventSystem::current().PointerDown({55, 105});
         engine::EventSystem::current().PointerUp({55, 105});
       });
     },
     "got.clickCount == 1 and got.position.x == 55"},
    {"OnBeginDrag_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         engine::EventSystem::current().PointerDown({50, 100});
         // With the pointer down, a move of 15 is enough to start the drag. The press position
         // keeps y = 100, though the pointer is at 115 by then.
         engine::EventSystem::current().PointerMove({50, 115});
       });
     },
     "got.dragging and got.pressPosition.y == 100"},
    {"OnDrag_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         engine::EventSystem::current().PointerDown({50, 100});
         // The same move that starts the drag also raises the drag event, with a delta of 115 -
         // 100 = 15.
         engine::EventSystem::current().PointerMove({50, 115});
       });
     },
     "got.delta.y == 15"},
    {"OnEndDrag_Lua",
     [](ForwarderTest&, GameObject* o) {
       Button(o);
       return std::function<void()>([] {
         engine::EventSystem::current().PointerDown({50, 100});
         // Without this move no drag would be under way for the release to end. The release at y =
         // 118 differs from the move's 115, so the check tells the two positions apart.
         engine::EventSystem::current().PointerMove({50, 115});
         engine::EventSystem::current().PointerUp({50, 118});
       });
     },
     "got.position.y == 118"},
};

TEST_F(ForwarderTest, EachEventReachesItsLuaFunctionOnceWithItsArgument) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.method);
    GameObject* obj = Make("subject");
    auto raise = row.setup(*this, obj);
    Record(obj, row.method);
    raise();
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Eval(std::string("(") + row.check + ") == true"), "true");
    // Clears the other boxes and cameras as well as the subject, since the next row finds objects
    // by name and needs a scene of its own. `obj` dangles from here on.
    for (GameObject* root : engine_.RootObjects()) engine::DestroyImmediate(root);
    // Input outlives the scene, so the value set by the acceleration row is put back.
    engine::Input::set_acceleration({0, 0, -1});
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Lines().empty()) << Lines().front();
}

TEST_F(ForwarderTest, ARemoverOrNilStopsTheForwardingAndAReplacementWins) {
  GameObject* obj = Make("subject");
  Record(obj, "Update_Lua");
  Frame();
  EXPECT_EQ(Calls(), 1);
  Run(obj, "obj:Update_Remove_Lua()");
  Frame();
  EXPECT_EQ(Calls(), 1);
  // The first function is replaced before a frame runs, so its 100 is never added: `calls` stays 1
  // and only `second` grows.
  Run(obj, "second = 0; obj:Update_Lua(function() calls = calls + 100 end); obj:Update_Lua(function() second = second + 1 end)");
  Frame();
  EXPECT_EQ(Calls(), 1);
  EXPECT_EQ(Eval("second"), "1");
  Run(obj, "obj:Update_Lua(nil)");
  Frame();
  EXPECT_EQ(Eval("second"), "1");
  // One component through all of it; a remover on a bare object adds one with no function.
  EXPECT_EQ(obj->GetComponents<Extends::UpdateExtBehaviour>().size(), 1u);
  GameObject* bare = Make("bare");
  // The remover is called on an object without the component, so it has to create one before it
  // can clear the function.
  Run(bare, "obj:OnTriggerEnter_Remove_Lua()");
  auto* t = bare->GetComponent<Extends::TriggerExtBehaviour>();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->OnTriggerEnter_Lua.empty());
}

TEST_F(ForwarderTest, ALuaErrorIsLoggedAndTheNextEventStillArrives) {
  GameObject* obj = Make("subject");
  // The count goes up before the error, so it also proves that the second frame called the
  // function again. It is part of the text, which tells the two log lines apart.
  Run(obj, "calls = 0; obj:Update_Lua(function() calls = calls + 1; error('boom ' .. calls) end)");
  Frame();
  Frame();
  EXPECT_EQ(Calls(), 2);
  EXPECT_TRUE(Logged("boom 1"));
  EXPECT_TRUE(Logged("boom 2"));
}

TEST_F(ForwarderTest, AFunctionMayClearItsOwnPropertyOrDestroyItsObjectWhileItRuns) {
  // The function drops the property that holds it and forces collections while it is still
  // running, so the call itself must keep it alive. It then destroys its object, and the forwarder
  // must not touch its own component after the call returns.
  GameObject* obj = Make("subject");
  Run(obj, "calls = 0; obj:Update_Lua(function() obj:Update_Remove_Lua(); collectgarbage(); collectgarbage(); "
           "calls = calls + 1; engine.Object.DestroyImmediate(obj); collectgarbage() end)");
  // The handle notices the destruction, whereas the raw pointer would dangle after the first
  // frame.
  engine::Handle<GameObject> h(obj);
  Frame();
  Frame();
  EXPECT_EQ(Calls(), 1);
  EXPECT_FALSE(h);
  EXPECT_TRUE(Lines().empty());
}

// Runs a host action in its Update, between the forwarders of the same pass.
class HostStep : public engine::Component {
 public:
  // Must be set before the next frame, since calling an empty std::function throws.
  std::function<void()> action;

 protected:
  void Update() override { action(); }
};

TEST_F(ForwarderTest, TheForwardersOfOnePassGoOnPastErrorsReplacementsAndDestructionAndLeaveTheStackEmpty) {
  // The objects are updated in the order they are made. "counts" comes before the host, so the
  // host call reads 1 in the first frame and 2 in the second, and "after" shows that the pass
  // reaches its end.
  Run(Make("counts"), "counted = 0; obj:Update_Lua(function() counted = counted + 1 end)");
  Run(Make("fails"), "obj:Update_Lua(function() local t = nil; return t.field end)");
  GameObject* host = Make("host");
  // The first frame runs the old function, which adds 1 and installs the new one; the second frame
  // adds 10, so the total is 11.
  Run(Make("replaces"), "replaced = 0; obj:Update_Lua(function() obj:Update_Lua(function() replaced = replaced + 10 end); "
                        "collectgarbage(); collectgarbage(); replaced = replaced + 1 end)");
  // The object is gone after the first frame, so this count stays at 1 over both.
  Run(Make("destroys"), "destroyed = 0; obj:Update_Lua(function() destroyed = destroyed + 1; "
                        "engine.Object.DestroyImmediate(obj); collectgarbage() end)");
  Run(Make("after"), "after = 0; obj:Update_Lua(function() after = after + 1 end)");
  // A host call into the same state in the middle of the pass sees its own values only.
  std::vector<std::string> host_results;
  host->AddComponent<HostStep>()->action = [&] {
    // The call is made while the pass is under way, so the stack may hold values of the pass. Only
    // a changed height is reported, as an extra entry that breaks the comparison below.
    const int top = state_.LuaGetTop();
    auto r = state_.DoString("return 'host ' .. counted");
    host_results.push_back(r.size() == 1 && r[0].AsString() ? *r[0].AsString() : "?");
    if (state_.LuaGetTop() != top) host_results.push_back("stack moved");
  };
  Frame();
  Frame();
  EXPECT_EQ(Eval("counted"), "2");
  EXPECT_EQ(Eval("replaced"), "11");
  EXPECT_EQ(Eval("destroyed"), "1");
  EXPECT_EQ(Eval("after"), "2");
  EXPECT_EQ(host_results, (std::vector<std::string>{"host 1", "host 2"}));
  // The failing function runs in both frames, so two lines are expected, each with its traceback.
  // Other lines are passed over.
  int failures = 0;
  for (const auto& l : Lines()) {
    if (l.find("attempt to index") == std::string::npos) continue;
    ++failures;
    EXPECT_NE(l.find("stack traceback"), std::string::npos) << l;
  }
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(state_.LuaGetTop(), 0);
}

TEST_F(ForwarderTest, AClosedStateIsSkippedSilentlyExceptByTheTriggerStayEvents) {
  GameObject* obj = Make("subject");
  Solid2D(*this, obj, true);
  Solid3D(*this, Make("subject3d", {0, 40, 0}), true);
  engine::GameObject::Find("other")->name();
  for (const char* m : {"OnTriggerEnter2D_Lua", "OnTriggerStay2D_Lua", "Update_Lua"}) Record(obj, m);
  auto* t2 = obj->GetComponent<Extends::Trigger2DExtBehaviour>();
  luart::LuaFunction stay = t2->OnTriggerStay2D_Lua;
  // Closed before any frame has run, so the functions just recorded are already dead when their
  // first events arrive.
  state_.Dispose();
  Frame();  // enter, update: silent
  EXPECT_TRUE(Lines().empty());
  Frame();  // stay: the dead function's error, every step
  Frame();
  // The first frame raised enter, so the two frames after it raise stay once each, which gives two
  // errors.
  int errors = 0;
  for (const auto& l : Lines())
    if (l.find("OnTriggerStay2D") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 2);
}

TEST_F(ForwarderTest, WakeUpClassesWakeUnderAnInactiveParentAndRestoreThePlacement) {
  GameObject* parent = Make("parent");
  // A component added under an inactive parent would normally not wake until the parent is
  // switched on; adding this class has to wake it all the same.
  parent->SetActive(false);
  GameObject* child = engine_.CreateGameObject("child", parent);
  // Position and scale differ from the defaults, so a child that was moved for waking and not put
  // back exactly would show.
  child->transform()->set_localPosition({1, 2, 3});
  child->transform()->set_localScale({2, 2, 2});
  GameObject* sibling = engine_.CreateGameObject("sibling", parent);
  (void)sibling;
  Run(child, "obj:Update_Lua(function() end)");
  auto* u = child->GetComponent<Extends::UpdateExtBehaviour>();
  ASSERT_NE(u, nullptr);
  // Awake has run, yet the component is not enabled, because the parent is still inactive
  // afterwards.
  EXPECT_TRUE(u->awoken());
  EXPECT_FALSE(u->isActiveAndEnabled());
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(child->transform()->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(child->transform()->localScale(), Vector3(2, 2, 2));

  // A switched-off root is switched on and off again and stays a root.
  GameObject* off = Make("off");
  off->SetActive(false);
  Run(off, "obj:LateUpdate_Lua(function() end)");
  EXPECT_TRUE(off->GetComponent<Extends::LateUpdateExtBehaviour>()->awoken());
  EXPECT_FALSE(off->activeSelf());
  EXPECT_EQ(off->transform()->parent(), nullptr);

  // A plain class added to an inactive object stays asleep; a second call adds nothing.
  Run(off, "obj:OnTriggerEnter_Lua(function() end)");
  EXPECT_FALSE(off->GetComponent<Extends::TriggerExtBehaviour>()->awoken());
  Run(off, "obj:LateUpdate_Lua(function() end)");
  EXPECT_EQ(off->GetComponents<Extends::LateUpdateExtBehaviour>().size(), 1u);
}

TEST_F(ForwarderTest, OnDestroyListenersRunInOrderAndAnErrorEndsThemWithoutALogLine) {
  GameObject* obj = Make("subject");
  // Three listeners are added and the middle one throws. Only 'a' is written: the error ends the
  // raise before 'c', and nothing reaches the log.
  Run(obj, R"(
    order = ''
    local d = obj:getOnDestroyExtBehaviour()
    d.mOnDestroyListeners = d.mOnDestroyListeners + function() order = order .. 'a' end
    d.mOnDestroyListeners = d.mOnDestroyListeners + function() error('second') end
    d.mOnDestroyListeners = d.mOnDestroyListeners + function() order = order .. 'c' end)");
  engine::DestroyImmediate(obj);
  EXPECT_EQ(Eval("order"), "a");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ForwarderTest, ListenerEventsTakeOnlyAddAndRemoveOfAFunction) {
  GameObject* obj = Make("subject");
  // The same function is added twice and removed once, so a removal must take out a single entry.
  Run(obj, R"(
    d = Extends.OnDestroyExtBehaviour.getOnDestroyExtBehaviour(obj)
    f = function() hits = (hits or 0) + 1 end
    d.mOnDestroyListeners = d.mOnDestroyListeners + f
    d.mOnDestroyListeners = d.mOnDestroyListeners + f
    d.mOnDestroyListeners = d.mOnDestroyListeners - f)");
  auto* d = obj->GetComponent<Extends::OnDestroyExtBehaviour>();
  EXPECT_EQ(d->mOnDestroyListeners.size(), 2u);  // the empty one and one f
  // A plain assignment, nil and a number in place of a function must each fail with a message that
  // names the event, and none may change the list.
  for (const char* bad : {"d.mOnDestroyListeners = f", "d.mOnDestroyListeners = nil",
                          "d.mOnDestroyListeners = d.mOnDestroyListeners + 1"}) {
    SCOPED_TRACE(bad);
    try {
      state_.DoString(bad);
      ADD_FAILURE() << "accepted";
    } catch (const luart::LuaException& e) {
      EXPECT_NE(e.message().find("mOnDestroyListeners"), std::string::npos) << e.message();
    }
  }
  EXPECT_EQ(d->mOnDestroyListeners.size(), 2u);
  engine::DestroyImmediate(obj);
  // One copy of f was left when the object was destroyed, so it ran once.
  EXPECT_EQ(Eval("hits"), "1");
}

TEST(ListenerList, RemovingReleasesTheMatchedAndThePassedHandleOnceEvenWhenTheyAreOne) {
  luart::LuaState state;
  auto fn = state.DoString("return function() end")[0].AsFunction();
  Extends::ListenerList list;
  // The list and `fn` refer to the same Lua function here, so a removal that released both without
  // noticing would release it twice.
  list.AddLua(fn);
  EXPECT_TRUE(list.RemoveLua(fn));  // the matched and the passed handle are the same
  EXPECT_FALSE(fn.IsAlive());
  // The handle is dead by now; removing it again finds nothing and returns false.
  EXPECT_FALSE(list.RemoveLua(fn));
  EXPECT_EQ(list.size(), 0u);
}

TEST(ListenerList, ChangesCopyTheListOnlyWhileASnapshotHoldsIt) {
  // Adding and removing change the list in place (no copy per change, which made n adds
  // cost n^2); a snapshot keeps the list it took, and the first change after it copies once.
  Extends::ListenerList list;
  // The snapshot is a temporary that ends with this statement, so it does not hold the list. The
  // raw pointer is kept only to compare addresses.
  const Extends::ListenerList::List* current = list.snapshot().get();
  std::vector<Extends::ListenerList::Token> tokens;
  for (int i = 0; i < 1000; ++i) tokens.push_back(list.Add([] {}));
  EXPECT_EQ(list.snapshot().get(), current);
  // From here on a snapshot holds the list, so the next change has to copy it. Since the old list
  // stays alive, the copy cannot get the same address.
  auto held = list.snapshot();
  EXPECT_TRUE(list.Remove(tokens[0]));
  const Extends::ListenerList::List* copy = list.snapshot().get();
  EXPECT_NE(copy, current);
  EXPECT_EQ(held->size(), 1000u);
  EXPECT_EQ(held->front(), tokens[0]);
  // The list is now held by nobody else, so these removals work in place. One removed before, 499
  // here and one added leave 1000 - 1 - 499 + 1 = 501.
  for (int i = 1; i < 500; ++i) EXPECT_TRUE(list.Remove(tokens[static_cast<size_t>(i)]));
  list.Add([] {});
  EXPECT_EQ(list.snapshot().get(), copy);
  EXPECT_EQ(list.size(), 501u);
  EXPECT_EQ(held->size(), 1000u);
  // The token was removed above, so a second removal reports false.
  EXPECT_FALSE(list.Remove(tokens[0]));
}

TEST(ListenerList, AddsAndRemovesFromSeveralThreadsAreNotLost) {
  Extends::ListenerList list;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      std::vector<Extends::ListenerList::Token> mine;
      // Each of the four threads adds 2000 listeners and removes every second one, which leaves 4
      // x 1000 = 4000.
      for (int i = 0; i < 2000; ++i) mine.push_back(list.Add([&] { ++calls; }));
      for (size_t i = 0; i < mine.size(); i += 2) EXPECT_TRUE(list.Remove(mine[i]));
    });
  for (int r = 0; r < 50; ++r) list.Raise();  // raises on the main thread meanwhile
  for (auto& t : threads) t.join();
  EXPECT_EQ(list.size(), 4000u);
  // How many calls the raises above made depends on timing, so the count starts again after the
  // join and a single raise must reach each remaining listener once.
  calls = 0;
  list.Raise();
  EXPECT_EQ(calls.load(), 4000);
}

TEST_F(ForwarderTest, AListenerRemovedDuringARaiseStillRunsInItButNotInTheNext) {
  GameObject* obj = Make("subject");
  // The first listener removes the second while the raise is running. The first enabling still
  // runs both and writes "ab"; the next one runs only the first and adds "a". The object was
  // already active when the listeners were added, so only the two switches below count.
  Run(obj, R"(
    s = obj:getStartExtBehaviour()
    log = ''
    second = function() log = log .. 'b' end
    s.mOnEnableListeners = s.mOnEnableListeners + function() log = log .. 'a'; s.mOnEnableListeners = s.mOnEnableListeners - second end
    s.mOnEnableListeners = s.mOnEnableListeners + second)");
  obj->SetActive(false);
  obj->SetActive(true);
  obj->SetActive(false);
  obj->SetActive(true);
  EXPECT_EQ(Eval("log"), "aba");
}

}  // namespace
