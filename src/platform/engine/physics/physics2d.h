#pragma once
// 2D physics on Box2D (v2.4): rigid bodies, box, circle and polygon colliders, contacts and
// triggers.
//
// Bodies. A collider belongs to the Rigidbody2D on its own object when there is one, else to a
// static body of its own. Dynamic bodies move under gravity (Physics2D::gravity) and contacts;
// kinematic bodies move by their velocity; static ones stay. Only colliders that are enabled
// on an object active in the hierarchy take part. Shapes are made from the collider's values
// and its object's lossyScale (x, y) when the collider joins the world or is changed through
// its setters; a changed object scale is picked up by set_... or by disabling and enabling.
//
// One physics step of the world (a service of the engine, made on first use, EngineService
// PhysicsStep: after every FixedUpdate pass):
//   1. every body whose object was moved by the game since the last step is placed where its
//      object is (position x, y; rotation about z);
//   2. Box2D steps by fixedDeltaTime (8 velocity and 3 position iterations);
//   3. the objects of dynamic and kinematic bodies take their bodies' positions and rotations;
//   4. contact events, for every pair of colliders that touch after the step: Enter when the
//      pair did not touch after the previous step, Stay when it did, and Exit for the pairs of
//      the previous step that touch no more (or whose collider left the world). Solid pairs
//      send OnCollisionEnter2D / Stay2D / Exit2D with a Collision2D record, pairs in which one
//      collider is a trigger send OnTriggerEnter2D / Stay2D / Exit2D with the other collider,
//      each to both objects (first the object of the pair's first collider). Box2D lets a pair
//      touch only when one of the bodies is dynamic.
// Receivers are the woken components of the object that implement Collision2DHandler or
// Trigger2DHandler (Engine::SendToComponents); an exception a receiver throws is logged and
// the other events still go out.
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

class b2Body;
class b2Fixture;

namespace engine {

class ClassTable;
class Collider2D;
class Rigidbody2D;
class Transform;
class GameObject;

namespace detail {
class PhysicsWorld2D;
}

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;
  std::string TypeName() const override { return "Rigidbody2D"; }

  RigidbodyType2D bodyType() const { return body_type_; }
  void set_bodyType(RigidbodyType2D type);
  float gravityScale() const { return gravity_scale_; }
  void set_gravityScale(float scale);
  Vector2 velocity() const;
  void set_velocity(Vector2 velocity);
  float angularVelocity() const;  // degrees per second
  void set_angularVelocity(float degrees_per_second);
  // True while the body takes part in the world (enabled on an active object).
  bool inWorld() const { return body_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::PhysicsWorld2D;
  detail::PhysicsWorld2D* world_ = nullptr;
  b2Body* body_ = nullptr;
  RigidbodyType2D body_type_ = RigidbodyType2D::Dynamic;
  float gravity_scale_ = 1;
  Vector2 velocity_;             // kept while the body is not in the world
  float angular_velocity_ = 0;
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return is_trigger_; }
  void set_isTrigger(bool trigger);
  Vector2 offset() const { return offset_; }
  void set_offset(Vector2 offset);
  // The Rigidbody2D of its object that it moves with, or nullptr (a static collider).
  Rigidbody2D* attachedRigidbody() const;
  // True while the collider takes part in the world.
  bool inWorld() const { return fixture_ != nullptr; }
  // Whether the world point lies inside the collider's shape (its edge included): the shape
  // as it was made (see the header comment on scale), placed where its object is now
  // (position x, y; rotation about z). A collider that takes no part in the world, and a
  // point that is not finite, overlap nothing.
  bool OverlapPoint(Vector2 point) const;

 protected:
  Collider2D() = default;
  void OnEnable() override;
  void OnDisable() override;
  // Rebuilds the shape after a change of the collider's values.
  void ShapeChanged();

 private:
  friend class detail::PhysicsWorld2D;
  // Adds this collider's fixture to `body`; `scale` is the object's lossyScale (x, y).
  virtual b2Fixture* MakeFixture(b2Body* body, Vector2 scale) = 0;

  detail::PhysicsWorld2D* world_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  b2Body* own_body_ = nullptr;   // the static body of a collider without Rigidbody2D
  bool is_trigger_ = false;
  Vector2 offset_;
};

class BoxCollider2D final : public Collider2D {
 public:
  std::string TypeName() const override { return "BoxCollider2D"; }
  Vector2 size() const { return size_; }
  // Negative sides count as their absolute values; a side below 0.0001 is 0.0001.
  void set_size(Vector2 size);

 private:
  b2Fixture* MakeFixture(b2Body* body, Vector2 scale) override;
  Vector2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
 public:
  std::string TypeName() const override { return "CircleCollider2D"; }
  float radius() const { return radius_; }
  // Below 0.0001 (or not a number) counts as 0.0001.
  void set_radius(float radius);

 private:
  b2Fixture* MakeFixture(b2Body* body, Vector2 scale) override;
  float radius_ = 0.5f;
};

// A polygon of 3 to 8 points (Box2D's limit); the shape is their convex hull. Points whose hull
// has no area (too few, too many, all on a line, not numbers) leave the collider without a
// shape: it takes no part in the world, and an error line says why.
class PolygonCollider2D final : public Collider2D {
 public:
  std::string TypeName() const override { return "PolygonCollider2D"; }
  const std::vector<Vector2>& points() const { return points_; }
  void set_points(std::vector<Vector2> points);

 private:
  b2Fixture* MakeFixture(b2Body* body, Vector2 scale) override;
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

struct ContactPoint2D {
  Vector2 point;   // world position of the contact
  Vector2 normal;  // from the other collider toward this one
};

// What a receiver learns of one solid contact, seen from its own object: `collider` is the
// other object's collider, `otherCollider` its own.
class Collision2D {
 public:
  Handle<Collider2D> collider;
  Handle<Collider2D> otherCollider;
  Handle<Rigidbody2D> rigidbody;       // of the other object; empty for a static collider
  Handle<Rigidbody2D> otherRigidbody;  // its own
  Vector2 relativeVelocity;            // the other body's velocity minus its own
  std::vector<ContactPoint2D> contacts;

  GameObject* gameObject() const;      // the other object (nullptr once destroyed)
  Transform* transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
};

// Receivers of contact events (see the header comment).
class Collision2DHandler {
 public:
  virtual void OnCollisionEnter2D(const std::shared_ptr<Collision2D>& collision) {}
  virtual void OnCollisionStay2D(const std::shared_ptr<Collision2D>& collision) {}
  virtual void OnCollisionExit2D(const std::shared_ptr<Collision2D>& collision) {}

 protected:
  ~Collision2DHandler() = default;
};

class Trigger2DHandler {
 public:
  virtual void OnTriggerEnter2D(Collider2D* other) {}
  virtual void OnTriggerStay2D(Collider2D* other) {}
  virtual void OnTriggerExit2D(Collider2D* other) {}

 protected:
  ~Trigger2DHandler() = default;
};

class Physics2D {
 public:
  // Gravity of the current engine's world; (0, -9.81) by default.
  static Vector2 gravity();
  static void set_gravity(Vector2 gravity);
  // Pairs of colliders touching after the last physics step of the current engine.
  static size_t touchingPairCount();
};

// Describes (class_description.h), saved with the scene: "Rigidbody2D" (bodyType "Dynamic" |
// "Kinematic" | "Static", velocity, angularVelocity, gravityScale), "Collider2D" (isTrigger,
// offset; and attachedRigidbody), "BoxCollider2D" (size), "CircleCollider2D" (radius) and
// "PolygonCollider2D" (the scene field points: [[x, y], ...]); and the record Collision2D.
void DescribePhysics2DClasses(ClassTable& table);

}  // namespace engine
