/*
 * Runs 2D and 3D physics through whole engine frames and checks what game code sees of it: contact
 * and trigger events, falling bodies, refused polygons and ray hits. Recorder turns the callbacks
 * its object receives into strings, and the tests compare the complete list, so a missing,
 * repeated or misplaced event fails. The fixture's Step advances one frame by the fixed time step,
 * which makes the number of stay events predictable. The raycast tests query colliders straight
 * after placing them, without a step.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"

namespace {

using namespace engine;

// Records the contact events its object receives, in order.
class Recorder : public Component, public Collision2DHandler, public Trigger2DHandler,
                 public CollisionHandler, public TriggerHandler {
 public:
  // Enter events carry the other object's name, stay and exit events just their kind. The 3D ones
  // have a 3 in the word, so a callback of the wrong physics shows up in the comparison.
  std::vector<std::string> events;
  std::function<void()> on_event;
  void Note(const std::string& e) {
    events.push_back(e);
    // Called after the event is stored and while the callback is still running, so a test can
    // destroy objects in the middle of event delivery. The check matters because calling an empty
    // std::function throws.
    if (on_event) on_event();
  }
  void OnCollisionEnter2D(const std::shared_ptr<Collision2D>& c) override { Note("enter:" + c->gameObject()->name()); }
  void OnCollisionStay2D(const std::shared_ptr<Collision2D>&) override { Note("stay"); }
  void OnCollisionExit2D(const std::shared_ptr<Collision2D>&) override { Note("exit"); }
  void OnTriggerEnter2D(Collider2D* o) override { Note("tenter:" + o->gameObject()->name()); }
  void OnTriggerStay2D(Collider2D*) override { Note("tstay"); }
  void OnTriggerExit2D(Collider2D*) override { Note("texit"); }
  void OnCollisionEnter(const std::shared_ptr<Collision>& c) override { Note("enter3:" + c->gameObject()->name()); }
  void OnCollisionStay(const std::shared_ptr<Collision>&) override { Note("stay3"); }
  void OnCollisionExit(const std::shared_ptr<Collision>&) override { Note("exit3"); }
  void OnTriggerEnter(Collider* o) override { Note("tenter3:" + o->gameObject()->name()); }
  void OnTriggerStay(Collider*) override { Note("tstay3"); }
  void OnTriggerExit(Collider*) override { Note("texit3"); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  GameObject* Body(const char* name, Vector3 at, bool trigger = false) {
    GameObject* o = engine_.CreateGameObject(name);
    o->transform()->set_position(at);
    // Without gravity the body stays where the test put it unless a contact pushes it.
    o->AddComponent<Rigidbody2D>()->set_gravityScale(0);
    o->AddComponent<BoxCollider2D>()->set_isTrigger(trigger);
    return o;
  }
  GameObject* Wall(const char* name, Vector3 at) {
    // A wall gets no Rigidbody2D, so the pairs in these tests rely on the body of the other
    // object.
    GameObject* o = engine_.CreateGameObject(name);
    o->transform()->set_position(at);
    o->AddComponent<CircleCollider2D>();
    return o;
  }
  // One frame of exactly one physics step.
  void Step() { engine_.Step(engine_.time().fixed_delta_time); }
  Engine engine_;
};

TEST_F(PhysicsTest, A2DContactEntersOnceStaysOnceAPhysicsStepAndExitsOnce) {
  GameObject* a = Body("a", {0, 0, 0});
  Wall("wall", {0.8f, 0, 0});
  auto* rec = a->AddComponent<Recorder>();
  Step();
  Step();
  Step();
  engine_.Step(engine_.time().fixed_delta_time * 2);  // two steps in one frame: two stays
  // Moved through its transform, out of reach. The next step reports the exit, and the step after
  // that must add nothing.
  GameObject::Find("wall")->transform()->set_position({30, 0, 0});
  Step();
  Step();
  // By frame: enter, stay, stay, two stays from the double frame, exit, nothing.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"enter:wall", "stay", "stay", "stay", "stay", "exit"}));
}

TEST_F(PhysicsTest, TriggersReportTheOtherColliderToBothObjectsAndDoNotPush) {
  GameObject* a = Body("a", {0, 0, 0}, true);
  GameObject* w = Wall("wall", {0.5f, 0, 0});
  auto* ra = a->AddComponent<Recorder>();
  auto* rw = w->AddComponent<Recorder>();
  Step();
  Step();
  EXPECT_EQ(ra->events, (std::vector<std::string>{"tenter:wall", "tstay"}));
  EXPECT_EQ(rw->events, (std::vector<std::string>{"tenter:a", "tstay"}));
  // The shapes overlap by a good part at 0.5 apart, so a solid contact would have shifted the body
  // along x.
  EXPECT_FLOAT_EQ(a->transform()->position().x, 0);
}

TEST_F(PhysicsTest, DynamicBodiesFallAndMoveTheirObjects) {
  GameObject* a = engine_.CreateGameObject("a");
  a->AddComponent<Rigidbody2D>();
  a->AddComponent<BoxCollider2D>();
  // 50 frames of 0.02 make one simulated second. An undamped fall covers half of g in that time,
  // so the limit of 3 units leaves room for the way the solver integrates.
  engine_.Run(50, 0.02f);
  EXPECT_LT(a->transform()->position().y, -3);
}

TEST_F(PhysicsTest, AReceiverThatDestroysTheOtherObjectEndsThatPairsEventsSafely) {
  GameObject* a = Body("a", {0, 0, 0});
  Wall("wall", {0.8f, 0, 0});
  auto* rec = a->AddComponent<Recorder>();
  // The wall goes while its own enter event is being delivered. Afterwards neither a stay nor an
  // exit may arrive, and the pair must leave the touching count too, or it would refer to a
  // destroyed collider.
  rec->on_event = [] { DestroyImmediate(GameObject::Find("wall")); };
  Step();
  Step();
  EXPECT_EQ(rec->events, (std::vector<std::string>{"enter:wall"}));
  EXPECT_EQ(Physics2D::touchingPairCount(), 0u);
}

TEST_F(PhysicsTest, PolygonsWithoutAreaTakeNoPartAndSayWhy) {
  std::vector<std::string> errors;
  // The listener writes to the local `errors` by reference, so it has to be removed before this
  // function returns.
  int id = Log::AddListener([&](const LogLine& l) { errors.push_back(l.text); });
  struct Case {
    std::vector<Vector2> points;
    bool in_world;
  } cases[] = {
      {{{0, 0}, {1, 0}, {0, 1}}, true},
      {{{0, 0}, {1, 0}}, false},
      {{{0, 0}, {1, 1}, {2, 2}}, false},
      {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},
      {std::vector<Vector2>(9, {1, 1}), false},
      {{{0, 0}, {1, 0}, {0, std::numeric_limits<float>::quiet_NaN()}}, false},
  };
  for (const Case& c : cases) {
    // Cleared before the collider is added, so the valid triangle also proves that adding a
    // polygon logs nothing. For the refused shapes at least one message must come: too few points,
    // points on one line, coinciding points, or a coordinate that is not a number.
    errors.clear();
    GameObject* o = engine_.CreateGameObject("poly");
    auto* p = o->AddComponent<PolygonCollider2D>();
    p->set_points(c.points);
    EXPECT_EQ(p->inWorld(), c.in_world);
    EXPECT_EQ(errors.empty(), c.in_world);
    DestroyImmediate(o);
  }
  Log::RemoveListener(id);
}

TEST_F(PhysicsTest, A3DContactAndTriggerFollowTheSameSequence) {
  GameObject* a = engine_.CreateGameObject("a");
  a->AddComponent<Rigidbody>()->useGravity = false;
  a->AddComponent<SphereCollider>();
  auto* rec = a->AddComponent<Recorder>();
  GameObject* box = engine_.CreateGameObject("box");
  box->transform()->set_position({0.9f, 0, 0});
  box->AddComponent<BoxCollider>();
  GameObject* zone = engine_.CreateGameObject("zone");
  zone->transform()->set_position({-0.9f, 0, 0});
  zone->AddComponent<BoxCollider>()->isTrigger = true;
  Step();
  Step();
  // Both leave in the same step: the contact's exit is expected before the trigger's, as with the
  // enters and stays.
  box->transform()->set_position({9, 0, 0});
  zone->transform()->set_position({-9, 0, 0});
  Step();
  EXPECT_EQ(rec->events, (std::vector<std::string>{"enter3:box", "tenter3:zone", "stay3", "tstay3", "exit3", "texit3"}));
  // Two colliders without a Rigidbody never touch.
  GameObject* c = engine_.CreateGameObject("c");
  // Exactly where the box now stands, so the two shapes overlap fully and the missing Rigidbody is
  // the one reason for no contact.
  c->transform()->set_position({9, 0, 0});
  c->AddComponent<SphereCollider>();
  Step();
  EXPECT_EQ(Physics::touchingPairCount(), 0u);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderAlongTheRay) {
  GameObject* near = engine_.CreateGameObject("near");
  near->transform()->set_position({0, 0, 5});
  near->AddComponent<BoxCollider>();
  GameObject* far = engine_.CreateGameObject("far");
  far->transform()->set_position({0, 0, 10});
  far->AddComponent<SphereCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "near");
  // The near box is centred at z = 5 and its front face is at 4.5. The normal points back towards
  // the ray's origin.
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  // A maximum distance of 4 ends the ray before the face at 4.5. The next call has a zero
  // direction, which must be a miss and not a division by zero length.
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit, 4));
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 0}}, hit));
  ASSERT_TRUE(Physics::Raycast({{0, 0, 20}, {0, 0, -1}}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "far");
  // From z = 20 looking back, the sphere around z = 10 is met at 10.5, hence 20 - 10.5 = 9.5.
  EXPECT_FLOAT_EQ(hit.distance, 9.5f);
}

TEST_F(PhysicsTest, ARayThatIsNotFiniteHitsNothing) {
  GameObject* box = engine_.CreateGameObject("box");
  box->transform()->set_position({0, 0, 5});
  box->AddComponent<BoxCollider>();
  GameObject* ball = engine_.CreateGameObject("ball");
  ball->transform()->set_position({0, 0, -5});
  ball->AddComponent<SphereCollider>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Ray ray;
  };
  // Apart from the non-finite number, several of these rays would run through a collider. The last
  // one has x = 0 and z = 5, straight through the middle of the box, so a test that looked at x
  // and z alone would report a hit.
  const Case cases[] = {
      {"NaN origin", {{nan, 0, 0}, {0, 0, 1}}},
      {"NaN direction", {{0, 0, 0}, {0, nan, 1}}},
      {"all NaN", {{nan, nan, nan}, {nan, nan, nan}}},
      {"infinite origin", {{0, 0, -inf}, {0, 0, 1}}},
      {"infinite direction", {{0, 0, 0}, {0, 0, inf}}},
      {"infinite origin inside the box", {{0, inf, 5}, {0, -1, 0}}},
  };
  for (const Case& c : cases) {
    // A new hit for each case, so a collider left over from an earlier one cannot hide or fake a
    // result.
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(c.ray, hit)) << c.what;
    EXPECT_FALSE(hit.collider) << c.what;
  }
  // A collider whose position is not a number is met by no ray.
  box->transform()->set_position({0, 0, nan});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
  // The ball is still found, which shows that one collider with a broken position does not spoil
  // the query for the others.
  ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {0, 0, -1}}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "ball");
}

}  // namespace
