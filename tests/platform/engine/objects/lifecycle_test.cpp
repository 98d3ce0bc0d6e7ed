// Component lifecycle, activation through the hierarchy, destruction and the presence test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/object_copy.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Handle;

// Writes "<label>.<Callback>" for every callback into a shared journal; a hook may run
// extra code inside one callback.
class Recorder : public Component {
 public:
  // The journal is borrowed, not owned. It must outlive the component, because OnDisable and
  // OnDestroy still write through this pointer while the object is being torn down.
  Recorder(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  // Usually set after Add, and by then a component on an active object has already run Awake and
  // OnEnable. To catch those two, a test adds the component under an inactive object and activates
  // it later.
  std::function<void(const std::string& callback)> hook;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // The entry is written before the hook runs, so a callback whose hook throws is still in the
  // journal, and whatever the hook triggers is listed after it.
  void Note(const std::string& callback) {
    journal_->push_back(label_ + "." + callback);
    if (hook) hook(callback);
  }
  std::vector<std::string>* journal_;
  std::string label_;
};

using Journal = std::vector<std::string>;

// Fixture with one engine and one journal shared by the recorders. A test drives frames by hand
// with engine.Step and compares what was written since the last Take, so both the order and the
// absence of callbacks are checked.
class Lifecycle : public ::testing::Test {
 protected:
  // No physics steps unless a test asks for them.
  Lifecycle() { engine.set_fixedDeltaTime(1000); }
  // On an object that is active in the hierarchy this already writes Awake and OnEnable before it
  // returns. Tests that don't care about those two call Take afterwards.
  Recorder* Add(GameObject* go, const std::string& label) { return go->AddComponent<Recorder>(&journal, label); }
  // Moves the entries out and leaves the journal empty, so the next expectation covers only what
  // comes after this call.
  Journal Take() { return std::exchange(journal, {}); }

  Journal journal;  // outlives the engine, whose shutdown still writes to it
  // Members are destroyed in reverse order of declaration, so this must stay below journal for the
  // shutdown callbacks to have somewhere to write.
  engine::Engine engine;
};

TEST_F(Lifecycle, FullLifeInFrameOrder) {
  engine.set_fixedDeltaTime(0.02f);
  GameObject* go = engine::CreateGameObject("go");
  Add(go, "a");
  EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));  // at once, before any frame

  engine.Step(0.02f);  // exactly one physics step
  EXPECT_EQ(Take(), (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  engine.Step(0.01f);  // half a physics step: none
  EXPECT_EQ(Take(), (Journal{"a.Update", "a.LateUpdate"}));

  engine::Destroy(go);
  EXPECT_TRUE(Take().empty());  // deferred to the end of the frame
  // The 0.01 s left over from the previous frame and this 0.01 s make up one step of 0.02 s, which
  // is why FixedUpdate is expected again. The doomed object still gets its whole frame, and
  // OnDisable and OnDestroy follow after LateUpdate.
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyedObjectStaysPresentUntilTheEndOfTheFrame) {
  GameObject* go = engine::CreateGameObject("go");
  Recorder* r = Add(go, "a");
  Handle<GameObject> go_handle = go;
  Handle<Recorder> r_handle = r;
  bool present_in_late_update = false;
  r->hook = [&](const std::string& cb) {
    // Destroy only marks the object here, so the recorder whose hook is running stays alive and
    // its LateUpdate still comes in the same frame.
    if (cb == "Update") engine::Destroy(go);
    if (cb == "LateUpdate") present_in_late_update = static_cast<bool>(go_handle);
  };
  engine.Step(0.01f);
  EXPECT_TRUE(present_in_late_update);
  EXPECT_FALSE(go_handle);
  EXPECT_FALSE(r_handle);
  // A handle to a destroyed object yields null instead of a stale pointer. The raw pointers go and
  // r must not be used from here on.
  EXPECT_EQ(go_handle.get(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("go"), nullptr);
}

TEST_F(Lifecycle, StartWaitsForEnableAndRunsOnce) {
  GameObject* go = engine::CreateGameObject("go");
  Recorder* r = Add(go, "a");
  r->set_enabled(false);
  // Drops Awake, OnEnable and the OnDisable from switching off before the first frame, so Start is
  // still outstanding at this point.
  Take();
  engine.Step(0.01f);
  EXPECT_TRUE(Take().empty());  // disabled: no Start, no frames
  r->set_enabled(true);
  engine.Step(0.01f);
  // Switching off and on between two frames gives OnDisable and OnEnable, but no second Start in
  // the frame that follows.
  r->set_enabled(false);
  r->set_enabled(true);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnEnable",
                             "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, StartStillComesAfterComponentsThatNeverStartedOrAlreadyStartedWereDestroyed) {
  GameObject* go = engine::CreateGameObject("go");
  Recorder* started = Add(go, "started");
  Recorder* never = Add(go, "never");
  // Disabled before its first frame, so this one is destroyed while its Start is still
  // outstanding, whereas the other is destroyed after having had it. Neither departure may cost a
  // later component its Start.
  never->set_enabled(false);
  engine.Step(0.01f);
  engine::DestroyImmediate(started);
  engine::DestroyImmediate(never);
  // A frame with no recorder left, so that late is added only after the engine has run once
  // without the two destroyed components.
  engine.Step(0.01f);
  Add(go, "late");
  Take();
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"late.Start", "late.Update", "late.LateUpdate"}));
}

// A recorder whose class declares that it takes the Update callback only.
class UpdateOnlyRecorder : public Recorder {
 public:
  UpdateOnlyRecorder(Journal* journal, std::string label) : Recorder(journal, std::move(label)) {
    // FixedUpdate and LateUpdate are still inherited from Recorder and would write an entry if
    // called, so their absence from the journal shows that the passes skip this class. Start is
    // not affected by the mask.
    set_frame_callbacks(kUpdateCallback);
  }
  // Overridden so that a copy is an UpdateOnlyRecorder and not a plain Recorder. The copy
  // constructor takes the label and the journal pointer along, so original and copy both write
  // "u." entries into the same journal.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UpdateOnlyRecorder>(*this); }
};

TEST_F(Lifecycle, PassesSkipComponentsWhoseClassDoesNotTakeTheirCallbackAlsoInCopies) {
  // A physics step has to happen in the frame below, otherwise a journal without FixedUpdate would
  // prove nothing.
  engine.set_fixedDeltaTime(0.02f);
  GameObject* go = engine::CreateGameObject("go");
  go->AddComponent<UpdateOnlyRecorder>(&journal, "u");
  GameObject* copy = engine::Instantiate(go);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetComponent<UpdateOnlyRecorder>(), nullptr);
  EXPECT_EQ(copy->GetComponent<UpdateOnlyRecorder>()->frame_callbacks(), Component::kUpdateCallback);
  Take();
  engine.Step(0.02f);  // one physics step
  // Two entries for each callback, one from the original and one from the copy. All Starts come
  // before the first Update.
  EXPECT_EQ(Take(), (Journal{"u.Start", "u.Start", "u.Update", "u.Update"}));
}

TEST_F(Lifecycle, PassesFollowEnablingDisablingAndDestructionDuringAPassAndAfterCompaction) {
  GameObject* go = engine::CreateGameObject("go");
  // u is first in the Update pass and absent from the LateUpdate pass: the places of the
  // others differ between the passes and from their place among all components.
  Recorder* u = go->AddComponent<UpdateOnlyRecorder>(&journal, "u");
  Recorder* a = Add(go, "a");
  Recorder* b = Add(go, "b");
  Recorder* c = Add(go, "c");
  engine.Step(0.01f);
  Take();
  // The hook changes the list while the Update pass is walking it. The pass order is u, a, b, c: a
  // is gone and c is off before their turn, and b must still be called exactly once although its
  // predecessor vanished.
  u->hook = [&](const std::string& cb) {
    if (cb != "Update") return;
    engine::DestroyImmediate(a);
    c->set_enabled(false);
  };
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"u.Update", "a.OnDisable", "a.OnDestroy", "c.OnDisable", "b.Update", "b.LateUpdate"}));
  // The hook has to go before the next frame, because it would pass a, now a pointer to a
  // destroyed component, to DestroyImmediate again.
  u->hook = nullptr;
  engine.Step(0.01f);  // the lists were compacted after that frame: c stays off
  EXPECT_EQ(Take(), (Journal{"u.Update", "b.Update", "b.LateUpdate"}));
  b->hook = [&](const std::string& cb) {
    if (cb == "Update") c->set_enabled(true);  // c comes later in this pass: called in it
  };
  engine.Step(0.01f);
  // c takes its old place behind b in both passes, although it was switched off for a whole frame
  // in between.
  EXPECT_EQ(Take(), (Journal{"u.Update", "b.Update", "c.OnEnable", "c.Update", "b.LateUpdate", "c.LateUpdate"}));
  c->hook = [&](const std::string& cb) {
    if (cb == "Update") b->set_enabled(false);  // b came earlier: only its later passes miss it
  };
  // The hook on b is still set and enables c once more. As c is already enabled, no second
  // c.OnEnable is expected.
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"u.Update", "b.Update", "c.Update", "b.OnDisable", "c.LateUpdate"}));
}

// Names a function of its own for the Update pass: the pass calls it, not the virtual Update.
class DirectUpdater final : public Component {
 public:
  // LateUpdate is in the mask as well, so one class covers both ways of being called: Update
  // through the named function and LateUpdate through the virtual method.
  explicit DirectUpdater(Journal* journal) : journal_(journal) { set_frame_callbacks(kUpdateCallback | kLateUpdateCallback); }
  bool fail = false;

 protected:
  // None of the expectations contains this entry, so a pass that fell back to the virtual method
  // would fail the test.
  void Update() override { journal_->push_back("d.VirtualUpdate"); }
  void LateUpdate() override { journal_->push_back("d.LateUpdate"); }
  // A null result means that the class names no function for that callback, and the pass then uses
  // the virtual method, as the d.LateUpdate entries show.
  FrameFunction frame_function(FrameCallback callback) const override {
    if (callback != kUpdateCallback) return nullptr;
    // The lambda captures nothing and gets the component as its argument. The static_cast relies
    // on the function being called only with a component of the class that returned it.
    return [](Component* c) {
      auto* self = static_cast<DirectUpdater*>(c);
      self->journal_->push_back("d.Direct");
      if (self->fail) throw std::runtime_error("direct failed");
    };
  }

 private:
  Journal* journal_;
};

TEST_F(Lifecycle, APassCallsTheFunctionAClassNamesInComponentOrderWithTheSameErrorHandling) {
  engine::LogCapture log;
  GameObject* go = engine::CreateGameObject("go");
  Add(go, "a");
  // Placed between two ordinary recorders, so the journal shows that components with a named
  // function keep their place in the pass and are not gathered before or after the others.
  auto* d = go->AddComponent<DirectUpdater>(&journal);
  Add(go, "b");
  Take();
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.Start", "b.Start", "a.Update", "d.Direct", "b.Update", "a.LateUpdate", "d.LateUpdate",
                             "b.LateUpdate"}));
  // Set while the component is being switched off: the next frame must not call the function at
  // all, so nothing throws yet and the log stays empty until it is enabled again.
  d->fail = true;
  d->set_enabled(false);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  d->set_enabled(true);
  engine.Step(0.01f);
  // The exception ends only the call that threw. b.Update still follows, and d itself still gets
  // its LateUpdate in the same frame.
  EXPECT_EQ(Take(), (Journal{"a.Update", "d.Direct", "b.Update", "a.LateUpdate", "d.LateUpdate", "b.LateUpdate"}));
  EXPECT_EQ(log.Texts(engine::LogLevel::Exception),
            std::vector<std::string>{"Exception in Update of DirectUpdater on 'go': direct failed"});
}

// Writes "<label>.Begin" / "<label>.End" for the pass hooks of engine services.
template <int N>
class PassWatcher : public engine::EngineService {
 public:
  // Two values of N give two distinct types, which lets a test ask one engine for two separate
  // watchers.
  explicit PassWatcher(engine::Engine&) {}
  // Null until the test sets it, and the hooks use it unchecked, so it has to be set before the
  // first Step after the service was requested.
  Journal* journal = nullptr;
  bool throw_on_begin = false;
  void BeginFramePass() override {
    journal->push_back(std::to_string(N) + ".Begin");
    // Thrown after the entry was written, so "1.Begin" is in the journal for a pass whose begin
    // hook failed.
    if (throw_on_begin) throw std::runtime_error("begin failed");
  }
  void EndFramePass() override { journal->push_back(std::to_string(N) + ".End"); }
};

TEST_F(Lifecycle, ServicesBracketEachPassOfFrameCallbacksAndEndInReverseOrder) {
  engine::LogCapture log;
  engine.set_fixedDeltaTime(0.02f);
  auto& first = engine.Service<PassWatcher<1>>();
  auto& second = engine.Service<PassWatcher<2>>();
  first.journal = second.journal = &journal;
  first.throw_on_begin = true;  // logged; the pass and the other hooks still run
  Add(engine::CreateGameObject("go"), "a");
  Take();
  engine.Step(0.02f);
  const Journal around = {"1.Begin", "2.Begin", "", "2.End", "1.End"};
  Journal expected;
  for (const char* cb : {"a.FixedUpdate", "a.Update", "a.LateUpdate"}) {
    // Start comes before the hooks of the first pass and is not bracketed by them, so it stands
    // alone at the head of the list.
    if (std::string(cb) == "a.FixedUpdate") expected.push_back("a.Start");
    // The callback takes the place of the empty entry. For a.Update this gives 1.Begin, 2.Begin,
    // a.Update, 2.End, 1.End; three passes and the one Start make 16 entries.
    for (const std::string& e : around) expected.push_back(e.empty() ? cb : e);
  }
  EXPECT_EQ(Take(), expected);
  // The begin hook throws once in each of the three passes, FixedUpdate, Update and LateUpdate,
  // and each time is logged separately.
  EXPECT_EQ(log.Texts(engine::LogLevel::Exception),
            std::vector<std::string>(3, "Exception in the engine's BeginFramePass: begin failed"));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject* go = engine::CreateGameObject("go");
  Recorder* a = Add(go, "a");
  Take();
  bool added = false;
  a->hook = [&](const std::string& cb) {
    // The flag keeps the second frame from adding another component, since a.Update runs again
    // there.
    if (cb == "Update" && !added) {
      added = true;
      Add(go, "b");
    }
  };
  engine.Step(0.01f);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate",  // b not yet
                             "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyCallbacksOnlyForWokenComponents) {
  GameObject* go = engine::CreateGameObject("go");
  go->SetActive(false);
  Add(go, "never");  // on an inactive object: does not wake
  engine.Step(0.01f);
  // Nothing was ever woken on this object, so its removal at the end of the frame has to be
  // silent: no OnDisable and no OnDestroy.
  engine::Destroy(go);
  engine.Step(0.01f);
  EXPECT_TRUE(Take().empty());

  GameObject* woke = engine::CreateGameObject("woke");
  Recorder* r = Add(woke, "r");
  r->set_enabled(false);  // woke, then disabled: OnDestroy but no second OnDisable
  Take();
  engine::DestroyImmediate(woke);
  EXPECT_EQ(Take(), (Journal{"r.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyOrderIsDisableAllThenDestroyAllParentsFirst) {
  GameObject* parent = engine::CreateGameObject("parent");
  GameObject* child = engine::CreateGameObject("child", parent);
  Add(parent, "p");
  Add(child, "c");
  Take();
  engine::DestroyImmediate(parent);
  // The subtree is walked twice, parent before child both times. The first OnDestroy therefore
  // runs when everything in the subtree has already been disabled.
  EXPECT_EQ(Take(), (Journal{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  EXPECT_TRUE(engine.RootObjects().empty());
}

TEST_F(Lifecycle, DestroyingAnAncestorFromOnDestroyDeliversEachCallbackOnce) {
  GameObject* parent = engine::CreateGameObject("parent");
  GameObject* child = engine::CreateGameObject("child", parent);
  Add(parent, "p");
  Recorder* c = Add(child, "c");
  c->hook = [&](const std::string& cb) {
    // Re-enters destruction: the parent's subtree contains the child that is being destroyed at
    // this very moment. The child must not get its callbacks a second time.
    if (cb == "OnDestroy") engine::DestroyImmediate(parent);
  };
  Handle<GameObject> hp = parent, hc = child;
  Take();
  engine::Destroy(child);
  engine.Step(0.01f);
  Journal j = Take();
  // Only the tail is compared, because the frame has written Start, Update and LateUpdate for both
  // recorders before it. The child goes first as it was the one asked for, and the parent's two
  // entries are written from inside c.OnDestroy.
  EXPECT_EQ(Journal(j.end() - 4, j.end()), (Journal{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_TRUE(engine.RootObjects().empty());
}

TEST_F(Lifecycle, DestroyOneComponentKeepsTheObject) {
  GameObject* go = engine::CreateGameObject("go");
  Add(go, "a");
  Recorder* b = Add(go, "b");
  Take();
  // Given a component, Destroy removes just that one and leaves its object alone. It is deferred
  // in the same way, so b still takes part in the whole next frame.
  engine::Destroy(b);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate",
                             "b.OnDisable", "b.OnDestroy"}));
  EXPECT_EQ(go->GetComponents<Recorder>().size(), 1u);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DelayedDestroyCountsGameTime) {
  GameObject* go = engine::CreateGameObject("go");
  Handle<GameObject> h = go;
  engine::Destroy(go, 0.25f);
  engine.Run(2, 0.1f);
  // Two frames of 0.1 s make 0.2 s, still short of the delay of 0.25 s.
  EXPECT_TRUE(h);
  engine.Step(0.1f);  // 0.3 s
  EXPECT_FALSE(h);
}

TEST_F(Lifecycle, TransformCannotBeDestroyed) {
  engine::LogCapture log;
  GameObject* go = engine::CreateGameObject("go");
  engine::DestroyImmediate(go->transform());
  engine::Destroy(go->transform());
  // Runs to the end of a frame, so that a deferred destruction, had it been accepted, would have
  // taken effect before the checks. The two refused calls account for the two errors.
  engine.Step(0.01f);
  EXPECT_TRUE(Handle<GameObject>(go));
  EXPECT_NE(go->transform(), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(Lifecycle, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  engine::LogCapture log;
  GameObject* go = engine::CreateGameObject("Player");
  go->SetActive(false);  // wake them only once the hook is in place
  Recorder* bad = Add(go, "bad");
  Add(go, "good");
  // Awake and Update throw while the other callbacks return normally, so the journal can show both
  // that the same component goes on and that its neighbour is served.
  bad->hook = [](const std::string& cb) {
    if (cb == "Awake" || cb == "Update") throw std::runtime_error("boom in " + cb);
  };
  go->SetActive(true);
  engine.Step(0.01f);
  engine::DestroyImmediate(go);
  Journal j = Take();
  // Awake threw, yet OnEnable, the frame and OnDestroy still come.
  EXPECT_EQ(j, (Journal{"bad.Awake", "bad.OnEnable", "good.Awake", "good.OnEnable", "bad.Start", "good.Start",
                        "bad.Update", "good.Update", "bad.LateUpdate", "good.LateUpdate", "bad.OnDisable",
                        "good.OnDisable", "bad.OnDestroy", "good.OnDestroy"}));
  auto lines = log.Texts(engine::LogLevel::Exception);
  ASSERT_EQ(lines.size(), 2u);
  // The line names the callback, the class, the object and the text of the exception, enough to
  // find the culprit in a scene with many objects.
  EXPECT_EQ(lines[0], "Exception in Awake of Recorder on 'Player': boom in Awake");
  EXPECT_EQ(lines[1], "Exception in Update of Recorder on 'Player': boom in Update");
}

TEST_F(Lifecycle, DestroyImmediateOfAnotherComponentDuringUpdate) {
  GameObject* go = engine::CreateGameObject("go");
  Recorder* a = Add(go, "a");
  Recorder* b = Add(go, "b");
  Handle<Recorder> hb = b;
  a->hook = [&](const std::string& cb) {
    // The handle guards against a second destruction: once b is gone it tests false. b has had its
    // Start by now but loses its Update, because a comes first in the pass.
    if (cb == "Update" && hb) engine::DestroyImmediate(hb.get());
  };
  engine.Step(0.01f);
  EXPECT_FALSE(hb);
  EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start", "a.Update",
                             "b.OnDisable", "b.OnDestroy", "a.LateUpdate"}));
}

// ---- activation through the hierarchy ----

TEST_F(Lifecycle, ActivationFollowsTheHierarchy) {
  GameObject* root = engine::CreateGameObject("root");
  GameObject* mid = engine::CreateGameObject("mid", root);
  GameObject* leaf = engine::CreateGameObject("leaf", mid);
  root->SetActive(false);
  Add(mid, "m");
  Add(leaf, "l");
  // The object's own flag and the effective state are separate: leaf is switched on itself, but an
  // inactive root above it makes it inactive.
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(leaf->activeSelf());

  leaf->SetActive(false);
  root->SetActive(true);  // wakes mid only: leaf's own flag is off
  EXPECT_EQ(Take(), (Journal{"m.Awake", "m.OnEnable"}));
  leaf->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"l.Awake", "l.OnEnable"}));
  root->SetActive(false);
  // Switching off the root disables the recorders below it, parents first, without touching the
  // objects' own flags. That is why the same two can come back when the root is switched on again.
  EXPECT_EQ(Take(), (Journal{"m.OnDisable", "l.OnDisable"}));
  EXPECT_FALSE(mid->activeInHierarchy());
  EXPECT_TRUE(mid->activeSelf());

  engine.Step(0.01f);  // nothing runs under an inactive root
  EXPECT_TRUE(Take().empty());
  root->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"m.OnEnable", "l.OnEnable"}));  // no second Awake
}

TEST_F(Lifecycle, ReparentingChangesActiveInHierarchy) {
  GameObject* off = engine::CreateGameObject("off");
  off->SetActive(false);
  GameObject* on = engine::CreateGameObject("on");
  GameObject* item = engine::CreateGameObject("item", on);
  Add(item, "i");
  Take();
  item->transform()->SetParent(off->transform());
  EXPECT_FALSE(item->activeInHierarchy());
  // Without a parent the object's own flag decides alone, and that flag was never changed. The two
  // moves therefore give exactly one OnDisable and one OnEnable.
  item->transform()->SetParent(nullptr);
  EXPECT_TRUE(item->activeInHierarchy());
  EXPECT_EQ(Take(), (Journal{"i.OnDisable", "i.OnEnable"}));
}

TEST_F(Lifecycle, CallbacksSeeTheFinalActiveState) {
  GameObject* root = engine::CreateGameObject("root");
  GameObject* child = engine::CreateGameObject("child", root);
  root->SetActive(false);
  Recorder* r = Add(root, "r");
  bool child_active_in_awake = false;
  r->hook = [&](const std::string& cb) {
    // The child must already count as active when the parent's Awake runs, so activation has to
    // update the state of the whole subtree before it delivers callbacks.
    if (cb == "Awake") child_active_in_awake = child->activeInHierarchy();
  };
  root->SetActive(true);
  EXPECT_TRUE(child_active_in_awake);
}

TEST_F(Lifecycle, EngineShutdownDestroysEverythingWithCallbacks) {
  // Declared outside the inner block, because the recorders write their last entries while the
  // inner engine is being destroyed.
  Journal j;
  {
    engine::Engine inner;
    EXPECT_EQ(engine::Engine::Current(), &inner);
    // Objects are created in the current engine, which is the inner one here. The recorders are
    // added directly instead of through Add, which would send their entries to the fixture's
    // journal.
    GameObject* go = engine::CreateGameObject("go");
    go->AddComponent<Recorder>(&j, "x");
    engine::CreateGameObject("child", go)->AddComponent<Recorder>(&j, "y");
  }
  EXPECT_EQ(engine::Engine::Current(), &engine);
  EXPECT_EQ(j, (Journal{"x.Awake", "x.OnEnable", "y.Awake", "y.OnEnable", "x.OnDisable", "y.OnDisable",
                        "x.OnDestroy", "y.OnDestroy"}));
}

TEST_F(Lifecycle, CurrentEngineIsTheNewestLiveOneWhateverTheOrderOfShutdown) {
  auto a = std::make_unique<engine::Engine>();
  auto b = std::make_unique<engine::Engine>();
  EXPECT_EQ(engine::Engine::Current(), b.get());
  a.reset();
  EXPECT_EQ(engine::Engine::Current(), b.get());
  b.reset();
  // a was destroyed while it was not the current engine. When b goes too, the current one must be
  // the fixture's engine and not the dead a.
  EXPECT_EQ(engine::Engine::Current(), &engine);
}

TEST_F(Lifecycle, ApplicationEventsReachWokenComponentsOnActiveObjects) {
  // Keeps its entries in the component itself, so what reached the woken listener and what reached
  // the one that never woke can be told apart.
  struct Listener : Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
  };
  auto* on = engine::CreateGameObject("on")->AddComponent<Listener>();
  on->set_enabled(false);  // the enabled flag does not matter
  GameObject* off_go = engine::CreateGameObject("off");
  off_go->SetActive(false);
  auto* off = off_go->AddComponent<Listener>();
  engine.SendApplicationPause(true);
  // False stands for losing the focus, so "blur" is expected. The listener on the inactive object
  // was never woken and must see none of the three events.
  engine.SendApplicationFocus(false);
  engine.SendApplicationQuit();
  EXPECT_EQ(on->seen, (std::vector<std::string>{"pause", "blur", "quit"}));
  EXPECT_TRUE(off->seen.empty());
}

}  // namespace
