/*
 * Checks that 2D colliders answer OverlapPoint from the present state of their object: its place,
 * turn and scale, and whether collider and object are switched on. The fixture owns the engine and
 * builds placed objects, while FromFrame turns points written in an object's own frame into world
 * points. Expected answers are worked out by hand from the sizes, offsets and scales set in the
 * tests. Neither test steps the engine, so no answer may depend on a physics step having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/physics/physics2d.h"

namespace {

using namespace engine;

// A point given in the frame of an object at `at`, turned by `degrees` about z, in the world.
Vector2 FromFrame(Vector2 at, float degrees, Vector2 local) {
  float a = degrees * Mathf::Deg2Rad;
  // A rotation about the origin, then a shift by `at`. With 90 degrees the local point (1, 0)
  // lands at about at + (0, 1). Scale is not applied, so callers pass points that already include
  // it.
  return {at.x + local.x * std::cos(a) - local.y * std::sin(a), at.y + local.x * std::sin(a) + local.y * std::cos(a)};
}

class ColliderOverlapTest : public ::testing::Test {
 protected:
  GameObject* Placed(const char* name, Vector2 at, float degrees, Vector2 scale) {
    GameObject* o = engine_.CreateGameObject(name);
    // The z of 3 lifts the object off the z = 0 plane, which must make no difference to a 2D
    // overlap.
    o->transform()->set_position({at.x, at.y, 3});
    o->transform()->set_eulerAngles({0, 0, degrees});
    o->transform()->set_localScale({scale.x, scale.y, 1});
    return o;
  }
  Engine engine_;
};

TEST_F(ColliderOverlapTest, BoxCircleAndPolygonInTheirWorldPlaceTurnAndScale) {
  // Box: sides 2 x 4 scaled by (2, 0.5), offset (1, 0) scaled too: x 0..4, y -1..1 in the
  // object's turned frame.
  const Vector2 box_at{10, 5};
  auto* box = Placed("Box", box_at, 30, {2, 0.5f})->AddComponent<BoxCollider2D>();
  box->set_size({2, 4});
  box->set_offset({1, 0});
  // Circle: radius 1 times the larger scale (3), centre offset (0, 1) scaled to (0, 3).
  auto* circle = Placed("Circle", {-3, 2}, 0, {1.5f, 3})->AddComponent<CircleCollider2D>();
  circle->set_radius(1);
  circle->set_offset({0, 1});
  // Polygon: the triangle (0, 0), (4, 0), (0, 4) around (20, 0); a fourth point inside the
  // hull changes nothing.
  auto* polygon = Placed("Polygon", {20, 0}, 0, {1, 1})->AddComponent<PolygonCollider2D>();
  polygon->set_points({{0, 0}, {4, 0}, {1, 1}, {0, 4}});

  // Most points lie just on one side of an edge. The circle has its centre at (-3, 5) and radius
  // 3: (-0.1, 5) is 2.9 away and inside, though a radius taken from the x scale, 1.5, would miss
  // it. For the polygon, (22.1, 2.1) is (2.1, 2.1) locally, and 2.1 + 2.1 is past the slanted edge
  // x + y = 4.
  struct Case {
    const char* what;
    const Collider2D* collider;
    Vector2 world;
    bool inside;
  } cases[] = {
      {"box far corner", box, FromFrame(box_at, 30, {3.9f, 0.9f}), true},
      {"box near corner", box, FromFrame(box_at, 30, {0.1f, -0.9f}), true},
      {"box past the scaled width", box, FromFrame(box_at, 30, {4.2f, 0}), false},
      {"box past the scaled height", box, FromFrame(box_at, 30, {2, 1.1f}), false},
      {"box corner where it would be unturned", box, {box_at.x + 3.9f, box_at.y + 0.9f}, false},
      {"box without its offset", box, FromFrame(box_at, 30, {-0.5f, 0}), false},
      {"circle top", circle, {-3, 7.9f}, true},
      {"circle side", circle, {-0.1f, 5}, true},
      {"circle below", circle, {-3, 1.9f}, false},
      {"circle diagonal", circle, {-3 + 2, 5 + 2}, true},
      {"polygon inside", polygon, {21, 1}, true},
      {"polygon past the slanted edge", polygon, {22.1f, 2.1f}, false},
      {"polygon left of it", polygon, {19.9f, 1}, false},
      {"not a number", box, {std::numeric_limits<float>::quiet_NaN(), 5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.collider->OverlapPoint(c.world), c.inside) << c.what;
}

TEST_F(ColliderOverlapTest, FollowsItsObjectAtOnceAndOverlapsNothingOutsideTheWorld) {
  auto* circle = Placed("Circle", {0, 0}, 0, {1, 1})->AddComponent<CircleCollider2D>();
  auto* body = circle->gameObject()->AddComponent<Rigidbody2D>();
  body->set_gravityScale(0);
  EXPECT_TRUE(circle->OverlapPoint({0.4f, 0}));
  // Moved by the game, no physics step yet.
  circle->transform()->set_position({5, 0, 0});
  EXPECT_FALSE(circle->OverlapPoint({0.4f, 0}));
  EXPECT_TRUE(circle->OverlapPoint({5.4f, 0}));
  circle->set_enabled(false);
  EXPECT_FALSE(circle->OverlapPoint({5, 0}));
  // Switched on again before the object is deactivated, so that the next miss comes from the
  // inactive object alone.
  circle->set_enabled(true);
  circle->gameObject()->SetActive(false);
  EXPECT_FALSE(circle->OverlapPoint({5, 0}));
  circle->gameObject()->SetActive(true);
  EXPECT_TRUE(circle->OverlapPoint({5, 0}));
  auto* flat = Placed("Flat", {0, 0}, 0, {1, 1})->AddComponent<PolygonCollider2D>();
  flat->set_points({{0, 0}, {1, 0}, {2, 0}});  // no area: no shape
  EXPECT_FALSE(flat->OverlapPoint({1, 0}));
}

}  // namespace
