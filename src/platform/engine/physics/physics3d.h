#pragma once
// 3D colliders, contacts, triggers and ray casts: a small layer of its own (no solver).
//
// Shapes: BoxCollider (center, size) and SphereCollider (center, radius) in their object's
// space. Their world shapes are axis-aligned: a box is the box of its size times the object's
// lossyScale around its world centre (the object's rotation is not applied), a sphere has its
// radius times the largest of the lossyScale's sides. Only colliders that are enabled on an
// object active in the hierarchy take part.
//
// Bodies: a Rigidbody on a collider's object moves it by its velocity each physics step
// (plus Physics::gravity when useGravity is on and isKinematic off). Nothing pushes bodies
// apart: contacts are detected and reported, not resolved.
//
// One physics step (an engine service, EngineService::PhysicsStep, after every FixedUpdate
// pass): bodies move; then every pair of overlapping colliders of which at least one object
// has a Rigidbody touches. Enter / Stay / Exit follow as in 2D (physics2d.h): solid pairs send
// OnCollisionEnter / Stay / Exit with a Collision record, pairs with a trigger send
// OnTriggerEnter / Stay / Exit with the other collider, to both objects, to the woken
// components that implement CollisionHandler / TriggerHandler.
//
// Physics::Raycast finds the nearest collider (triggers included) that a ray meets within
// maxDistance; a ray that starts inside a collider meets it at distance 0.
//
// Main thread only.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {

class ClassTable;
class GameObject;
class Transform;

namespace detail {
class PhysicsWorld3D;
}

class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;
  std::string TypeName() const override { return "Rigidbody"; }
  Vector3 velocity;
  bool useGravity = true;
  bool isKinematic = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::PhysicsWorld3D;
  detail::PhysicsWorld3D* world_ = nullptr;
};

// World-space, axis-aligned shape of a collider.
struct ColliderShape {
  bool sphere = false;
  Vector3 center;
  Vector3 half_extents;  // box
  float radius = 0;      // sphere
};

class Collider : public Component {
 public:
  ~Collider() override;
  bool isTrigger = false;
  Vector3 center;

  Rigidbody* attachedRigidbody() const { return GetComponent<Rigidbody>(); }
  virtual ColliderShape WorldShape() const = 0;

 protected:
  Collider() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::PhysicsWorld3D;
  detail::PhysicsWorld3D* world_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  std::string TypeName() const override { return "BoxCollider"; }
  Vector3 size{1, 1, 1};
  ColliderShape WorldShape() const override;
};

class SphereCollider final : public Collider {
 public:
  std::string TypeName() const override { return "SphereCollider"; }
  float radius = 0.5f;
  ColliderShape WorldShape() const override;
};

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // from the other collider toward this one
};

// One solid contact seen from one object: `collider` is the other object's collider.
class Collision {
 public:
  Handle<Collider> collider;
  Handle<Rigidbody> rigidbody;   // of the other object; empty without one
  Vector3 relativeVelocity;      // the other body's velocity minus its own
  std::vector<ContactPoint> contacts;

  GameObject* gameObject() const;
  Transform* transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
};

class CollisionHandler {
 public:
  virtual void OnCollisionEnter(const std::shared_ptr<Collision>& collision) {}
  virtual void OnCollisionStay(const std::shared_ptr<Collision>& collision) {}
  virtual void OnCollisionExit(const std::shared_ptr<Collision>& collision) {}

 protected:
  ~CollisionHandler() = default;
};

class TriggerHandler {
 public:
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerStay(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}

 protected:
  ~TriggerHandler() = default;
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // normalised by the caster
  Vector3 GetPoint(float distance) const { return origin + direction.normalized() * distance; }
};

struct RaycastHit {
  Handle<Collider> collider;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Transform* transform() const;
};

class Physics {
 public:
  static Vector3 gravity();
  static void set_gravity(Vector3 gravity);
  // The nearest hit along the ray within max_distance; false (hit untouched) when none. A zero
  // direction, an origin or direction that is not finite, or a distance that is not a number
  // hits nothing.
  static bool Raycast(const Ray& ray, RaycastHit& hit,
                      float max_distance = std::numeric_limits<float>::infinity());
  static size_t touchingPairCount();
};

// Describes (class_description.h), saved with the scene: "Rigidbody" (velocity, useGravity,
// isKinematic), "Collider" (isTrigger, center; and attachedRigidbody), "BoxCollider" (size)
// and "SphereCollider" (radius); and the record Collision.
void DescribePhysics3DClasses(ClassTable& table);

}  // namespace engine
