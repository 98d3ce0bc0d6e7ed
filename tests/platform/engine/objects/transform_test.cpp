// Rotations, world/local placement, reparenting, sibling order and finding objects.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// Compares axis by axis with an absolute tolerance and doesn't wrap angles, so Euler angles of 0
// and 359.999 count as different.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// q and -q are the same rotation, hence the absolute value. For unit quaternions the dot product
// is the cosine of half the angle between them, so the bound 1 - 1e-5 accepts a difference of
// about half a degree.
void ExpectSameRotation(Quaternion a, Quaternion b) {
  EXPECT_GT(std::fabs(Quaternion::Dot(a, b)), 1 - 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// ---- rotations ----

TEST(Rotation, EulerAppliesZThenXThenY) {
  // These single-axis turns fix the direction of positive angles: about y forward goes to right,
  // about x forward goes to down, about z right goes to up.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
  // A product applies its rightmost factor first: 10 degrees about z, then 20 about x, then 30
  // about y. Euler takes the same angles in the order x, y, z.
  Quaternion composed = Quaternion::AngleAxis(30, Vector3::Up()) * Quaternion::AngleAxis(20, Vector3::Right()) *
                        Quaternion::AngleAxis(10, Vector3::Forward());
  ExpectSameRotation(Quaternion::Euler(20, 30, 10), composed);
}

// The cases keep x below 90 or above 270 and all angles in 0 to 360, where the same numbers can
// come back. An x of 100 would describe the same rotation as x = 80 with y and z turned by 180,
// and comparing numbers would then fail.
TEST(Rotation, EulerRoundTrip) {
  const Vector3 cases[] = {
      {0, 0, 0},   {10, 20, 30},    {45, 0, 0},   {0, 270, 0}, {300, 45, 200},
      {89, 10, 5}, {271, 359, 0.5f}, {0, 0, 180}, {30, 180, 90},
  };
  for (Vector3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    Vector3 back = Quaternion::Euler(e).eulerAngles();
    // Looser than the default tolerance: near x = 90 or 270, as with 89 and 271, small rounding
    // errors in the quaternion grow in the recovered angles.
    ExpectNear(back, e, 2e-3f);
    ExpectSameRotation(Quaternion::Euler(back), Quaternion::Euler(e));
  }
}

// With x at 90 or 270, y and z turn about the same line, so just their combination can be
// recovered. The result puts it all into y and leaves z at 0: (90, 30, 20) is the same rotation as
// (90, 10, 0), and (270, 10, 50) the same as (270, 60, 0). Hence the rotations are compared and
// not the angles.
TEST(Rotation, EulerAtTheStraightUpPoleKeepsTheRotation) {
  for (Vector3 e : {Vector3{90, 30, 20}, Vector3{270, 10, 50}}) {
    Vector3 back = Quaternion::Euler(e).eulerAngles();
    EXPECT_NEAR(back.z, 0, 1e-4f);
    ExpectSameRotation(Quaternion::Euler(back), Quaternion::Euler(e));
  }
}

TEST(Rotation, InverseLookRotationAndFromTo) {
  Quaternion q = Quaternion::Euler(12, -40, 77);
  ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::Identity());
  // Rotating the unit forward vector gives a unit vector, so dir must have length 1 to be
  // comparable.
  Vector3 dir = Vector3{1, 2, 3}.normalized();
  ExpectNear(Quaternion::LookRotation(dir) * Vector3::Forward(), dir);
  ExpectNear(Quaternion::FromToRotation(Vector3::Up(), dir) * Vector3::Up(), dir);
  // Opposite vectors have a zero cross product and so give no rotation axis; some perpendicular
  // axis has to be chosen instead.
  ExpectNear(Quaternion::FromToRotation(Vector3::Up(), Vector3::Down()) * Vector3::Up(), Vector3::Down());
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-3f);
}

// ---- placement ----

class Placement : public ::testing::Test {
 protected:
  // The parent is moved, turned and scaled, so a world value that skips one of these steps comes
  // out wrong. Its scale is uniform; ScaledChain covers the uneven case.
  Placement() {
    parent = engine::CreateGameObject("parent")->transform();
    parent->set_localPosition({1, 2, 3});
    parent->set_localRotation(Quaternion::Euler(0, 90, 0));
    parent->set_localScale({2, 2, 2});
    child = engine::CreateGameObject("child", parent->gameObject())->transform();
    child->set_localPosition({0, 0, 1});
  }
  engine::Engine engine;
  Transform* parent;
  Transform* child;
};

TEST_F(Placement, WorldFollowsParentChain) {
  // Forward of a parent turned 90 degrees about y is world right; scale 2 doubles the offset.
  ExpectNear(child->position(), {3, 2, 3});
  ExpectSameRotation(child->rotation(), Quaternion::Euler(0, 90, 0));
  ExpectNear(child->lossyScale(), {2, 2, 2});
  // Directions ignore scale: the parent's factor of 2 must not lengthen the result.
  ExpectNear(child->TransformDirection(Vector3::Forward()), Vector3::Right());
  ExpectNear(child->InverseTransformDirection(Vector3::Right()), Vector3::Forward());
}

TEST_F(Placement, WorldAndLocalRoundTrip) {
  // An uneven scale makes the order matter: the way back must undo the translation, then the
  // rotation, then the scale on each axis.
  parent->set_localScale({2, 0.5f, 3});
  child->set_localRotation(Quaternion::Euler(10, 20, 30));
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, -2, 5}, Vector3{-7, 3, 0.25f}}) {
    ExpectNear(child->InverseTransformPoint(child->TransformPoint(p)), p);
    ExpectNear(child->TransformPoint(child->InverseTransformPoint(p)), p);
  }
  // The world setters have to convert through the parent's placement into local values; reading
  // the world value back checks both conversions.
  child->set_position({5, 6, 7});
  ExpectNear(child->position(), {5, 6, 7});
  child->set_rotation(Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(child->rotation(), Quaternion::Euler(0, 45, 0));
  child->set_eulerAngles({0, 30, 0});
  ExpectNear(child->eulerAngles(), {0, 30, 0}, 1e-3f);
}

TEST_F(Placement, ReparentKeepsWorldPlacementOrLocalValues) {
  Transform* other = engine::CreateGameObject("other")->transform();
  other->set_localPosition({-4, 0, 0});
  other->set_localRotation(Quaternion::Euler(0, 0, 90));

  Vector3 world = child->position();
  Quaternion world_rotation = child->rotation();
  // Keeping the world placement means new local values. The world point (3, 2, 3) lies at (7, 2,
  // 3) from other's position, and undoing its quarter turn about z gives the local position (2,
  // -7, 3).
  child->SetParent(other, true);
  EXPECT_EQ(child->parent(), other);
  ExpectNear(child->position(), world);
  ExpectSameRotation(child->rotation(), world_rotation);
  ExpectNear(child->lossyScale(), {2, 2, 2});

  Vector3 local = child->localPosition();
  // Now the local values stay and the world position changes: (2, -7, 3) doubled and turned about
  // y, then shifted by (1, 2, 3), lands at (7, -12, -1).
  child->SetParent(parent, false);
  ExpectNear(child->localPosition(), local);
  ExpectNear(child->position(), parent->TransformPoint(local));

  // Without the second argument the world placement is kept, as the unchanged position below
  // shows.
  child->SetParent(nullptr);
  EXPECT_EQ(child->parent(), nullptr);
  ExpectNear(child->position(), parent->TransformPoint(local));
}

// Accepting either call would create a cycle in the parent chain, and a walk up to the root would
// not end. Both are logged as errors and leave the hierarchy as it was.
TEST_F(Placement, ReparentingIntoOwnSubtreeIsRefused) {
  engine::LogCapture log;
  parent->SetParent(child);
  parent->SetParent(parent);
  EXPECT_EQ(parent->parent(), nullptr);
  EXPECT_EQ(child->parent(), parent);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

// ---- hierarchy and finding ----

class Hierarchy : public ::testing::Test {
 protected:
  GameObject* Make(const char* name, GameObject* parent = nullptr) { return engine::CreateGameObject(name, parent); }
  engine::Engine engine;
};

TEST_F(Hierarchy, SiblingOrder) {
  GameObject* p = Make("p");
  GameObject* a = Make("a", p);
  GameObject* b = Make("b", p);
  GameObject* c = Make("c", p);
  // Joins the one-letter names in sibling order, so an order reads as a short string such as
  // "cab".
  auto names = [&] {
    std::string s;
    for (Transform* t : p->transform()->children()) s += t->name();
    return s;
  };
  EXPECT_EQ(names(), "abc");
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(names(), "cab");
  c->transform()->SetAsLastSibling();
  // The index counts places after the moved object is taken out: from "abc", removing a leaves
  // "bc", and inserting it at 1 gives "bac".
  a->transform()->SetSiblingIndex(1);
  EXPECT_EQ(names(), "bac");
  b->transform()->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(names(), "acb");
  EXPECT_EQ(b->transform()->GetSiblingIndex(), 2);
  EXPECT_EQ(p->transform()->GetChild(0)->gameObject(), a);
  EXPECT_EQ(p->transform()->childCount(), 3);

  engine::LogCapture log;
  // An index equal to the child count is already out of range; it yields null and one logged
  // error.
  EXPECT_EQ(p->transform()->GetChild(3), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);

  GameObject* r2 = Make("r2");
  r2->transform()->SetAsFirstSibling();  // among the scene's roots
  EXPECT_EQ(engine.RootObjects().front(), r2);
}

// Sibling order through long runs of removals (at once and at the end of a frame), moves and
// additions, among a parent's children and among the scene's roots, against a plain list: the
// order, every index, the children by index. The runs between reads are long enough that many
// objects go before the list is read again.
TEST_F(Hierarchy, SiblingOrderHoldsThroughManyChanges) {
  for (bool among_roots : {false, true}) {
    SCOPED_TRACE(among_roots ? "roots" : "children");
    // Objects made by Make belong to this engine while it lives, so each of the two passes starts
    // with no objects.
    engine::Engine local;
    GameObject* parent = among_roots ? nullptr : Make("parent");
    Transform* parent_transform = parent ? parent->transform() : nullptr;
    GameObject* elsewhere = Make("elsewhere");
    // Among the roots, elsewhere is itself a sibling and must be in the model from the start.
    // Among a parent's children the list begins empty.
    std::vector<GameObject*> model = among_roots ? local.RootObjects() : std::vector<GameObject*>{};
    // Reads children one at a time through GetChild, which checks access by index along with the
    // order.
    auto siblings = [&] {
      if (among_roots) return local.RootObjects();
      std::vector<GameObject*> out;
      for (int i = 0; i < parent_transform->childCount(); ++i) out.push_back(parent_transform->GetChild(i)->gameObject());
      return out;
    };
    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(7);
    // Needs a model that isn't empty, because size() - 1 would wrap around at 0. The size check
    // after each round keeps this true for the next one.
    auto pick = [&] { return std::uniform_int_distribution<size_t>(0, model.size() - 1)(random); };
    int made = 0;
    auto add = [&] { model.push_back(Make(("o" + std::to_string(made++)).c_str(), parent)); };
    // Goes together with destroying or moving the object: the model holds plain pointers, and one
    // left behind after destruction would dangle.
    auto erase = [&](size_t at) { model.erase(model.begin() + static_cast<std::ptrdiff_t>(at)); };
    for (int i = 0; i < 400; ++i) add();
    for (int round = 0; round < 8; ++round) {
      // Removals and additions alone: nothing reads the list in between.
      for (int op = 0; op < 80; ++op) {
        const size_t at = pick();
        // Two operations out of three remove, so 80 of them take out up to 54 objects and add at
        // least 26. The object elsewhere is spared, since the moves out and back need it as a
        // parent.
        if (model[at] == elsewhere || op % 3 == 2) {
          add();
          continue;
        }
        engine::DestroyImmediate(model[at]);
        erase(at);
      }
      for (int op = 0; op < 150; ++op) {
        const size_t at = pick();
        GameObject* go = model[at];
        if (go == elsewhere) continue;
        // Of ten equally likely values, three destroy, two move within the list, one leaves and
        // returns, and four add.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
          case 0: case 1: case 2:
            engine::DestroyImmediate(go);
            erase(at);
            break;
          case 3: case 4: {
            const size_t to = pick();
            go->transform()->SetSiblingIndex(static_cast<int>(to));
            // Mirrors SetSiblingIndex, whose index applies after removal. The position stays
            // valid: to is at most size - 1, which is the size once the entry is erased, so the
            // largest value inserts at the end.
            erase(at);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), go);
            break;
          }
          case 5:  // out and back: the last sibling
            go->transform()->SetParent(elsewhere->transform());
            go->transform()->SetParent(parent_transform);
            erase(at);
            model.push_back(go);
            break;
          default:
            add();
        }
      }
      // Last, most of them at once.
      for (size_t k = 0, n = round == 7 ? model.size() * 3 / 4 : 0; k < n; ++k) {
        // Runs just in the last round. The number of attempts is fixed beforehand at three
        // quarters of the model, so at least a quarter remains and pick keeps a list to draw from.
        const size_t at = pick();
        if (model[at] == elsewhere) continue;
        engine::DestroyImmediate(model[at]);
        erase(at);
      }
      // A few at the end of the frame.
      for (int k = 0; k < 20; ++k) {
        const size_t at = pick();
        if (model[at] == elsewhere) continue;
        // Destruction waits for the end of the frame, but the model drops the entry now, so the
        // same object isn't drawn twice. The lists agree again after the step below.
        engine::Destroy(model[at]);
        erase(at);
      }
      local.Step(0.02f);
      ASSERT_GT(model.size(), 20u);
      ASSERT_EQ(siblings(), model) << "round " << round;
      // The stored order was checked just before; this checks that the index reported by each
      // object agrees with it.
      for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(model[i]->transform()->GetSiblingIndex(), static_cast<int>(i));
    }
  }
}

// Each path segment is looked up among the direct children of the object found so far, active or
// not. An empty path gives the starting transform itself, unlike GameObject::Find, which returns
// null for it.
TEST_F(Hierarchy, TransformFindWalksDirectChildrenIncludingInactive) {
  GameObject* ui = Make("UI");
  GameObject* panel = Make("Panel", ui);
  GameObject* button = Make("Button", panel);
  panel->SetActive(false);
  EXPECT_EQ(ui->transform()->Find("Panel/Button"), button->transform());
  EXPECT_EQ(ui->transform()->Find("Button"), nullptr);  // not a direct child
  EXPECT_EQ(ui->transform()->Find("Panel/Missing"), nullptr);
  EXPECT_EQ(ui->transform()->Find(""), ui->transform());
}

// A path without a leading slash may begin at any depth, so "Group/Fish" matches below World. A
// leading slash ties the first name to a root. An object counts as active only if its ancestors
// are too, and an empty segment matches nothing.
TEST_F(Hierarchy, GameObjectFindByNameAndPathFindsActiveObjectsOnly) {
  GameObject* world = Make("World");
  GameObject* group = Make("Group", world);
  GameObject* fish = Make("Fish", group);
  GameObject* hidden = Make("Hidden", world);
  // This Fish is not switched off itself; its parent's state alone hides it from the search.
  Make("Fish", hidden);  // same name under an inactive parent
  hidden->SetActive(false);

  EXPECT_EQ(GameObject::Find("Fish"), fish);
  EXPECT_EQ(GameObject::Find("Group/Fish"), fish);
  EXPECT_EQ(GameObject::Find("World/Group/Fish"), fish);
  EXPECT_EQ(GameObject::Find("/World/Group"), group);
  EXPECT_EQ(GameObject::Find("/Group/Fish"), nullptr);  // Group is not a root
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_EQ(GameObject::Find("Hidden/Fish"), nullptr);
  EXPECT_EQ(GameObject::Find(""), nullptr);
  EXPECT_EQ(GameObject::Find("World//Fish"), nullptr);
  // Now both objects called Fish have an inactive ancestor, so the name finds nothing.
  group->SetActive(false);
  EXPECT_EQ(GameObject::Find("Fish"), nullptr);
}

// Base and Derived test lookup through a base class; Other and Marker are unrelated types.
struct Base : engine::Component {};
struct Derived : Base {};
struct Other : engine::Component {};
struct Marker : engine::Component {};

TEST_F(Hierarchy, ComponentQueries) {
  GameObject* root = Make("root");
  GameObject* off = Make("off", root);
  GameObject* deep = Make("deep", off);
  // The inactive object sits in the middle, so deep is inactive in the hierarchy without being
  // switched off itself.
  off->SetActive(false);
  Derived* d = deep->AddComponent<Derived>();
  Other* o = root->AddComponent<Other>();
  Marker* m = off->AddComponent<Marker>();

  // Asking an object about its own components works although it is inactive; the searches through
  // children and parents are the ones that look at activity.
  EXPECT_EQ(deep->GetComponent<Base>(), d);  // by base class
  EXPECT_EQ(root->GetComponentInChildren<Base>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Base>(true), d);
  // The object itself is included: the transforms of root, off and deep make 3, and without
  // inactive objects root's alone remains.
  EXPECT_EQ(root->GetComponentsInChildren<engine::Transform>(true).size(), 3u);
  EXPECT_EQ(root->GetComponentsInChildren<engine::Transform>().size(), 1u);
  // The search passes over the inactive deep and off and reaches root.
  EXPECT_EQ(deep->GetComponentInParent<Other>(), o);
  EXPECT_EQ(deep->GetComponentInParent<Marker>(), nullptr);  // on an inactive object
  EXPECT_EQ(deep->GetComponentInParent<Marker>(true), m);
  bool added = true;
  EXPECT_EQ(root->GetOrAddComponent<Other>(&added), o);
  EXPECT_FALSE(added);
  // This adds an Other to deep, which the later upward queries then find first when inactive
  // objects are included.
  EXPECT_NE(deep->GetOrAddComponent<Other>(&added), nullptr);
  EXPECT_TRUE(added);
  EXPECT_EQ(deep->GetComponents<engine::Component>().size(), 3u);  // Transform, Derived, Other
  // Lookup by type index compares the component's own type, whereas the template form accepts base
  // classes.
  EXPECT_EQ(deep->GetComponent(std::type_index(typeid(Derived))), d);
  EXPECT_EQ(deep->GetComponent(std::type_index(typeid(Base))), nullptr);  // exact type only
  EXPECT_EQ(deep->components().front(), deep->transform());
  EXPECT_EQ(d->TypeName(), "Derived");
  EXPECT_EQ(d->name(), "deep");

  // Every match upward, nearest object first; inactive objects are passed over unless asked
  // for, components that are merely switched off count.
  Other* deep_other = deep->GetComponent<Other>();
  Other* second = root->AddComponent<Other>();
  second->set_enabled(false);
  // The component on deep is missing here because deep is inactive, while second is listed
  // although it is disabled.
  EXPECT_EQ(deep->GetComponentsInParent<Other>(), (std::vector<Other*>{o, second}));
  EXPECT_EQ(deep->GetComponentsInParent<Other>(true), (std::vector<Other*>{deep_other, o, second}));
  EXPECT_EQ(d->GetComponentsInParent<Marker>(true), (std::vector<Marker*>{m}));
  EXPECT_TRUE(deep->GetComponentsInParent<Marker>().empty());

  // Get-or-add passes over a component marked for destruction (a query still finds it until
  // the destruction takes effect), also with a delay.
  engine::Destroy(o);
  engine::Destroy(second, 5);
  EXPECT_EQ(root->GetComponent<Other>(), o);
  Other* fresh = root->GetOrAddComponent<Other>(&added);
  EXPECT_TRUE(added);
  EXPECT_NE(fresh, o);
  EXPECT_NE(fresh, second);
  // The doomed o still comes first on root, yet the repeated call returns fresh and adds nothing.
  EXPECT_EQ(root->GetOrAddComponent<Other>(&added), fresh);
  EXPECT_FALSE(added);
}

TEST_F(Hierarchy, ComponentConstructorSeesItsObject) {
  struct Probe : engine::Component {
    // The object must be attached before the constructor runs. If it weren't, the null check would
    // give an empty name and a failed comparison rather than a crash.
    Probe() : seen(gameObject() ? gameObject()->name() : "") {}
    std::string seen;
  };
  EXPECT_EQ(Make("host")->AddComponent<Probe>()->seen, "host");
}

}  // namespace

// ---- non-uniform scale through a rotated parent chain ----

class ScaledChain : public ::testing::Test {
 protected:
  // Uneven scales at two levels with rotations between them shear the leaf's space. A single
  // combined rotation and per-axis scale can't express that, so shortcuts that work in Placement
  // give wrong points here.
  ScaledChain() {
    root = engine::CreateGameObject("root")->transform();
    root->set_localPosition({3, -1, 2});
    root->set_localRotation(Quaternion::Euler(0, 0, 30));
    root->set_localScale({2, 0.5f, 1.5f});
    mid = engine::CreateGameObject("mid", root->gameObject())->transform();
    mid->set_localPosition({1, 1, 0});
    mid->set_localRotation(Quaternion::Euler(20, 45, 0));
    mid->set_localScale({1, 3, 0.25f});
    leaf = engine::CreateGameObject("leaf", mid->gameObject())->transform();
    leaf->set_localPosition({0.5f, -2, 4});
    leaf->set_localRotation(Quaternion::Euler(-10, 5, 70));
  }
  engine::Engine engine;
  Transform* root;
  Transform* mid;
  Transform* leaf;
};

TEST_F(ScaledChain, PointsVectorsAndDirectionsRoundTrip) {
  // The zero vector is included because its length has to stay 0 through every conversion, which a
  // careless normalization would break.
  const Vector3 cases[] = {{0, 0, 0}, {1, 0, 0}, {0, -3, 2.5f}, {-7, 4, 0.125f}};
  for (Vector3 v : cases) {
    SCOPED_TRACE(testing::Message() << v.x << "," << v.y << "," << v.z);
    ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(v)), v, 2e-4f);
    ExpectNear(leaf->InverseTransformVector(leaf->TransformVector(v)), v, 2e-4f);
    ExpectNear(leaf->InverseTransformDirection(leaf->TransformDirection(v)), v, 2e-4f);
    // A vector is the difference of two points: position drops out.
    ExpectNear(leaf->TransformVector(v), leaf->TransformPoint(v) - leaf->TransformPoint({0, 0, 0}), 2e-4f);
    // A direction keeps its length; a vector is scaled.
    EXPECT_NEAR(leaf->TransformDirection(v).magnitude(), v.magnitude(), 1e-4f);
  }
  // Hand value through the root alone: scale (2, 0.5, 1.5), then 30 degrees about z.
  Vector3 x = root->TransformVector({1, 0, 0});
  // The scale turns (1, 0, 0) into (2, 0, 0), and 30 degrees about z make that about (1.732, 1,
  // 0). The root's position plays no part.
  ExpectNear(x, {2 * std::cos(30 * engine::Mathf::Deg2Rad), 2 * std::sin(30 * engine::Mathf::Deg2Rad), 0});
}

TEST_F(ScaledChain, EulerAnglesRoundTripThroughAScaledRotatedParent) {
  const Vector3 cases[] = {{30, 0, 0}, {0, 0, 0}, {10, 250, 40}, {300, 15, 359}};
  for (Vector3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    // A world rotation is built from rotations alone, so the uneven scales above the leaf must not
    // leak into the angles. Each case overwrites the local rotation left by the previous one.
    leaf->set_eulerAngles(e);
    ExpectNear(leaf->eulerAngles(), e, 3e-3f);
    ExpectSameRotation(leaf->rotation(), Quaternion::Euler(e));
    // The same angles as local values: the parents drop out, and the numbers must come back
    // unchanged.
    leaf->set_localEulerAngles(e);
    ExpectNear(leaf->localEulerAngles(), e, 3e-3f);
  }
  leaf->set_eulerAngles({30, 0, 0});
  // Checks x alone, to a tighter tolerance than in the loop.
  EXPECT_NEAR(leaf->eulerAngles().x, 30, 1e-3f);
}

// With the world placement kept, position and rotation are compared but not the scale: the sheared
// shape the leaf had under mid can't in general be reproduced by a per-axis scale under a
// differently turned parent.
TEST_F(ScaledChain, SetParentWithAndWithoutKeepingTheWorldPlacement) {
  Transform* other = engine::CreateGameObject("other")->transform();
  other->set_localPosition({-5, 2, 1});
  other->set_localRotation(Quaternion::Euler(0, 90, 0));
  other->set_localScale({0.5f, 2, 4});
  Vector3 world = leaf->position();
  Quaternion rotation = leaf->rotation();
  leaf->SetParent(other, true);
  ExpectNear(leaf->position(), world, 2e-4f);
  ExpectSameRotation(leaf->rotation(), rotation);

  Vector3 local = leaf->localPosition();
  // Without keeping the placement, the local position carries over as it is, and its world
  // position follows from root's own transform.
  leaf->SetParent(root, false);
  ExpectNear(leaf->localPosition(), local);
  ExpectNear(leaf->position(), root->TransformPoint(local), 2e-4f);
}
