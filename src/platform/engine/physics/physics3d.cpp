/*
 * Moves 3D bodies by their velocity, finds overlapping sphere and box colliders and reports them
 * as contact events, without any outside physics library. Components enter and leave the world's
 * lists as they are enabled and disabled, and the world reads their current values, so no shape is
 * cached between steps. A step moves the bodies, takes every collider's world shape, tests the
 * pairs and then sends the events. Overlapping solids are only reported: nothing here pushes them
 * apart or changes their velocities. Ray casts test the same shapes at the moment of the call.
 */
#include "platform/engine/physics/physics3d.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/physics/contact_pairs.h"

namespace engine {
namespace detail {
namespace {

// One point per pair, filled in only when Overlap returns true.
struct Contact3D {
  Vector3 point;
  Vector3 normal;  // from the pair's first collider toward its second
};

float MaxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Clamps each coordinate to the box, so a point inside comes back unchanged. For a box of half
// size 1 at the origin, (3, 0.5, 0) gives (1, 0.5, 0). Half extents must not be negative, or the
// clamp's bounds would be reversed.
Vector3 ClosestInBox(const ColliderShape& box, Vector3 p) {
  Vector3 lo = box.center - box.half_extents, hi = box.center + box.half_extents;
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

// Whether the shapes overlap; the contact's point and its normal from a toward b.
bool Overlap(const ColliderShape& a, const ColliderShape& b, Contact3D& out) {
  // Compares squared lengths, and shapes that just touch count as overlapping. Two unit spheres
  // 1.5 apart along x give 2.25 against 4, so they meet, with normal (1, 0, 0) and the point on
  // the first one's surface.
  if (a.sphere && b.sphere) {
    Vector3 d = b.center - a.center;
    float r = a.radius + b.radius;
    if (d.sqrMagnitude() > r * r) return false;
    // Coinciding centres give no direction to normalize, so up stands in for it.
    out.normal = d.sqrMagnitude() > 1e-12f ? d.normalized() : Vector3::Up();
    out.point = a.center + out.normal * a.radius;
    return true;
  }
  if (a.sphere != b.sphere) {
    const ColliderShape& sphere = a.sphere ? a : b;
    const ColliderShape& box = a.sphere ? b : a;
    Vector3 closest = ClosestInBox(box, sphere.center);
    // Zero when the sphere's centre lies inside the box; the normal then falls back to up.
    Vector3 d = sphere.center - closest;  // box toward sphere
    if (d.sqrMagnitude() > sphere.radius * sphere.radius) return false;
    Vector3 n = d.sqrMagnitude() > 1e-12f ? d.normalized() : Vector3::Up();
    out.point = closest;
    // The vector runs from box to sphere, so it is turned around when the sphere is the first
    // shape.
    out.normal = a.sphere ? -n : n;
    return true;
  }
  Vector3 d = b.center - a.center;
  // How deep the boxes reach into each other along each axis; one negative value means a gap. With
  // half sizes of 1 and centres (1.5, 0.2, 0) apart it is (0.5, 1.8, 2).
  Vector3 overlap = a.half_extents + b.half_extents - Abs(d);
  if (overlap.x < 0 || overlap.y < 0 || overlap.z < 0) return false;
  // The shallowest axis gives the normal, x in the example above. Ties go to x before y and to y
  // before z.
  int axis = overlap.x <= overlap.y && overlap.x <= overlap.z ? 0 : (overlap.y <= overlap.z ? 1 : 2);
  Vector3 n;
  n[axis] = d[axis] >= 0 ? 1.0f : -1.0f;
  out.normal = n;
  // The two corners of the region both boxes share; its centre serves as the contact point.
  Vector3 lo = Vector3::Max(a.center - a.half_extents, b.center - b.half_extents);
  Vector3 hi = Vector3::Min(a.center + a.half_extents, b.center + b.half_extents);
  out.point = (lo + hi) * 0.5f;
  return true;
}

// Distance along the unit direction at which the ray meets the shape, or a negative value.
// A shape with a coordinate that is not finite (an object moved to NaN) is met by no ray: its
// comparisons would all fail and let the ray through at distance 0.
float RayDistance(const ColliderShape& s, Vector3 origin, Vector3 dir, Vector3& normal) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(s.center[i]) || !std::isfinite(s.half_extents[i])) return -1;
  if (!std::isfinite(s.radius)) return -1;
  if (s.sphere) {
    // Solves t² + 2bt + c = 0, which holds only for a direction of length 1. From (0, 0, -5) along
    // +z to a unit sphere at the origin, b is -5, c is 24 and the root 1, so t is 4.
    Vector3 m = origin - s.center;
    float b = Vector3::Dot(m, dir);
    float c = m.sqrMagnitude() - s.radius * s.radius;
    // The ray starts inside or on the sphere: it hits at once, with the normal facing back along
    // the ray.
    if (c <= 0) {
      normal = -dir;
      return 0;
    }
    // Starting outside and heading away from the centre, the ray can no longer meet the sphere.
    if (b > 0) return -1;
    float disc = b * b - c;
    if (disc < 0) return -1;
    float t = -b - std::sqrt(disc);
    normal = (origin + dir * t - s.center).normalized();
    return t;
  }
  // Cuts the ray down to the stretch between each pair of opposite faces; what is left after three
  // axes lies inside the box. tmin starts at 0, so nothing behind the origin counts.
  float tmin = 0, tmax = std::numeric_limits<float>::infinity();
  int hit_axis = -1;
  float hit_sign = 0;
  for (int i = 0; i < 3; ++i) {
    float lo = s.center[i] - s.half_extents[i], hi = s.center[i] + s.half_extents[i];
    // Parallel to these faces the ray is between them all along or never. Dividing would give
    // infinities, or NaN for an origin exactly on a face.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (origin[i] < lo || origin[i] > hi) return -1;
      continue;
    }
    float t1 = (lo - origin[i]) / dir[i], t2 = (hi - origin[i]) / dir[i];
    // The low face is entered first and faces the negative direction. When the ray runs the other
    // way the distances swap, and the high face with its positive normal is the one entered.
    float sign = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    // Records the last face entered, which is the one the ray hits. From (-5, 0, 0) along +x to a
    // box of half size 1 that is x at distance 4, with normal (-1, 0, 0).
    if (t1 > tmin) {
      tmin = t1;
      hit_axis = i;
      hit_sign = sign;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  normal = {};
  if (hit_axis < 0) normal = -dir;  // starts inside
  else normal[hit_axis] = hit_sign;
  return tmin;
}

}  // namespace

// Keeps plain pointers to enabled components and owns none of them. A component's world_ is set
// exactly while it is listed.
class PhysicsWorld3D final : public EngineService {
 public:
  explicit PhysicsWorld3D(Engine& engine) : engine_(engine) {}
  // Clears the back pointers, so components destroyed later do not try to leave a world that is
  // gone.
  ~PhysicsWorld3D() override {
    for (Collider* c : colliders_) c->world_ = nullptr;
    for (Rigidbody* r : bodies_) r->world_ = nullptr;
  }
  static PhysicsWorld3D& Of(Engine* engine) {
    if (!engine) throw std::logic_error("3D physics needs a running engine");
    return engine->Service<PhysicsWorld3D>();
  }

  Vector3 gravity{0, -9.81f, 0};

  // Shared by bodies and colliders. The world_ mark keeps a component from being listed twice,
  // which would move a body twice per step.
  template <class T>
  void Add(std::vector<T*>& list, T* item) {
    if (item->world_) return;
    item->world_ = this;
    list.push_back(item);
  }
  template <class T>
  void Remove(std::vector<T*>& list, T* item) {
    if (!item->world_) return;
    std::erase(list, item);
    item->world_ = nullptr;
  }
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;

  size_t touchingPairs() const { return pairs_.size(); }

  // Events come last because a receiver may enable, disable or destroy components and so change
  // the lists the loops above walk.
  void PhysicsStep(float dt) override {
    if (colliders_.empty() && bodies_.empty() && pairs_.size() == 0) return;
    for (Rigidbody* r : bodies_) {
      // A kinematic body is not moved at all here, not even by its own velocity; the game has to
      // set its transform.
      if (r->isKinematic) continue;
      // Velocity changes before position, so gravity acts within the same step. With the default
      // gravity and dt 0.02, a body at rest reaches -0.1962 and drops 0.003924.
      if (r->useGravity) r->velocity += gravity * dt;
      // A resting body leaves its transform untouched. A NaN velocity fails the test as well, so
      // it does not reach the position.
      if (r->velocity.sqrMagnitude() > 0) r->transform()->set_position(r->transform()->position() + r->velocity * dt);
    }
    std::vector<ColliderShape> shapes;
    shapes.reserve(colliders_.size());
    // Taken once, after all bodies have moved; shapes[i] belongs to colliders_[i] for the rest of
    // the step.
    for (Collider* c : colliders_) shapes.push_back(c->WorldShape());
    pairs_.Begin();
    // Tests every pair once, so the cost grows with the square of the count: 100 colliders make
    // 4950 pairs.
    for (size_t i = 0; i < colliders_.size(); ++i)
      for (size_t j = i + 1; j < colliders_.size(); ++j) {
        Collider* a = colliders_[i];
        Collider* b = colliders_[j];
        // Colliders of one object act as one compound and do not report each other.
        if (a->gameObject() == b->gameObject()) continue;
        // At least one side needs a Rigidbody in the world; a kinematic one is enough. Two fixed
        // colliders never produce events, however they overlap.
        if (!Moving(a) && !Moving(b)) continue;
        Contact3D contact;
        if (Overlap(shapes[i], shapes[j], contact)) pairs_.Touching(a, b, a->isTrigger || b->isTrigger, contact);
      }
    for (auto& [phase, pair] : pairs_.End()) Dispatch(phase, pair);
  }

  // Finds the nearest collider within max_distance, triggers included. hit is written only when
  // something is found. Shapes are computed on the spot, so objects moved since the last step are
  // met where they are now.
  bool Raycast(const Ray& ray, RaycastHit& hit, float max_distance) {
    // A ray with a coordinate that is not finite has no place or no heading: every distance
    // test along it would come out NaN, and NaN passes none of the rejections below.
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(ray.origin[i]) || !std::isfinite(ray.direction[i])) return false;
    Vector3 dir = ray.direction.normalized();
    // Rejects a direction that normalizes to zero and a NaN limit, against which no distance could
    // be compared. An infinite limit is allowed.
    if (dir.sqrMagnitude() == 0 || std::isnan(max_distance)) return false;
    float best = max_distance;
    bool found = false;
    for (Collider* c : colliders_) {
      Vector3 normal;
      float t = RayDistance(c->WorldShape(), ray.origin, dir, normal);
      // A hit exactly at max_distance counts. Among equal distances the collider listed first
      // wins, which is why equality is refused only after something was found.
      if (t < 0 || t > best || (found && t == best)) continue;
      best = t;
      found = true;
      hit.collider = c;
      hit.distance = t;
      hit.point = ray.origin + dir * t;
      hit.normal = normal;
    }
    return found;
  }

 private:
  using Pairs = ContactPairs<Collider, Contact3D>;

  // A disabled Rigidbody has no world_ and so does not make its collider count as moving.
  static bool Moving(Collider* c) {
    Rigidbody* r = c->attachedRigidbody();
    return r && r->world_;
  }
  static Vector3 VelocityOf(Collider* c) {
    Rigidbody* r = c->attachedRigidbody();
    return r ? r->velocity : Vector3{};
  }

  void Dispatch(Pairs::Phase phase, const Pairs::Pair& pair) {
    for (int side = 0; side < 2; ++side) {
      Collider* own = side == 0 ? pair.a.get() : pair.b.get();
      Collider* other = side == 0 ? pair.b.get() : pair.a.get();
      // A receiver on the first side may have destroyed one of the colliders; the rest of the
      // event is then dropped.
      if (!own || !other) return;
      GameObject* object = own->gameObject();
      if (pair.trigger) {
        const char* name = phase == Pairs::Phase::Enter ? "OnTriggerEnter"
                           : phase == Pairs::Phase::Stay ? "OnTriggerStay"
                                                         : "OnTriggerExit";
        // Looked up again before each call, as an earlier component may have destroyed the other
        // collider.
        Handle<Collider> keep(other);
        engine_.SendToComponents(object, name, [&](Component& c) {
          auto* h = dynamic_cast<TriggerHandler*>(&c);
          Collider* o = keep.get();
          if (!h || !o) return;
          if (phase == Pairs::Phase::Enter) h->OnTriggerEnter(o);
          else if (phase == Pairs::Phase::Stay) h->OnTriggerStay(o);
          else h->OnTriggerExit(o);
        });
        continue;
      }
      auto collision = std::make_shared<Collision>();
      collision->collider = other;
      collision->rigidbody = other->attachedRigidbody();
      collision->relativeVelocity = VelocityOf(other) - VelocityOf(own);
      // Overlap's normal runs from the first collider to the second, so the first side gets it
      // reversed: each receiver sees it pointing from the other toward itself.
      collision->contacts.push_back({pair.extra.point, side == 0 ? -pair.extra.normal : pair.extra.normal});
      const char* name = phase == Pairs::Phase::Enter ? "OnCollisionEnter"
                         : phase == Pairs::Phase::Stay ? "OnCollisionStay"
                                                       : "OnCollisionExit";
      engine_.SendToComponents(object, name, [&](Component& c) {
        auto* h = dynamic_cast<CollisionHandler*>(&c);
        if (!h) return;
        if (phase == Pairs::Phase::Enter) h->OnCollisionEnter(collision);
        else if (phase == Pairs::Phase::Stay) h->OnCollisionStay(collision);
        else h->OnCollisionExit(collision);
      });
    }
  }

  Engine& engine_;
  // The pairs that touched in the last step, needed in the next to choose between Enter, Stay and
  // Exit.
  Pairs pairs_;
};

}  // namespace detail

using detail::PhysicsWorld3D;

Rigidbody::~Rigidbody() {
  if (world_) world_->Remove(world_->bodies_, this);
}
void Rigidbody::OnEnable() {
  auto& w = PhysicsWorld3D::Of(engine());
  w.Add(w.bodies_, this);
}
void Rigidbody::OnDisable() {
  if (world_) world_->Remove(world_->bodies_, this);
}

// The list holds a plain pointer, so a collider that was never disabled has to leave here. Removal
// calls no virtual method, which suits a half-destroyed object.
Collider::~Collider() {
  if (world_) world_->Remove(world_->colliders_, this);
}
void Collider::OnEnable() {
  auto& w = PhysicsWorld3D::Of(engine());
  w.Add(w.colliders_, this);
}
void Collider::OnDisable() {
  if (world_) world_->Remove(world_->colliders_, this);
}

// The centre follows the object's whole transform, but the sides take only its scale: the box
// stays aligned with the world axes however the object is turned. Size (2, 2, 2) at scale (1, -3,
// 1) gives half extents (1, 3, 1).
ColliderShape BoxCollider::WorldShape() const {
  ColliderShape s;
  s.center = transform()->TransformPoint(center);
  s.half_extents = detail::Abs(Vector3::Scale(size, transform()->lossyScale())) * 0.5f;
  return s;
}

// Stays a sphere under uneven scale by taking the largest: radius 0.5 at scale (1, 4, 2) becomes
// 2. A negative radius or scale counts by its size.
ColliderShape SphereCollider::WorldShape() const {
  ColliderShape s;
  s.sphere = true;
  s.center = transform()->TransformPoint(center);
  s.radius = std::fabs(radius) * detail::MaxAbs(transform()->lossyScale());
  return s;
}

GameObject* Collision::gameObject() const {
  Collider* c = collider.get();
  return c ? c->gameObject() : nullptr;
}
Transform* Collision::transform() const {
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}
Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}

Vector3 Physics::gravity() {
  Engine* e = Engine::Current();
  return e ? PhysicsWorld3D::Of(e).gravity : Vector3{0, -9.81f, 0};
}
// A value that is not finite is refused and the old gravity stays; it would otherwise reach the
// velocity of every falling body.
void Physics::set_gravity(Vector3 gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
    Log::Error("Physics.gravity must be finite; ignored");
    return;
  }
  if (Engine* e = Engine::Current()) PhysicsWorld3D::Of(e).gravity = gravity;
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float max_distance) {
  Engine* e = Engine::Current();
  // Without a world there is nothing to hit, so the lookup does not create one.
  auto* world = e ? e->FindService<PhysicsWorld3D>() : nullptr;
  return world && world->Raycast(ray, hit, max_distance);
}
size_t Physics::touchingPairCount() {
  Engine* e = Engine::Current();
  auto* world = e ? e->FindService<PhysicsWorld3D>() : nullptr;
  return world ? world->touchingPairs() : 0;
}

// These properties bind plain data members, with no setter to run. That suffices because steps and
// ray casts read the current values each time, so a changed size or centre needs no rebuild.
void DescribePhysics3DClasses(ClassTable& table) {
  table.Describe<Rigidbody, Component>("Rigidbody")
      .Property<&Rigidbody::velocity, &Rigidbody::velocity>("velocity", kSaved)
      .Property<&Rigidbody::useGravity, &Rigidbody::useGravity>("useGravity", kSaved)
      .Property<&Rigidbody::isKinematic, &Rigidbody::isKinematic>("isKinematic", kSaved);
  table.Describe<Collider, Component>("Collider")
      .Property<&Collider::isTrigger, &Collider::isTrigger>("isTrigger", kSaved)
      .Property<&Collider::center, &Collider::center>("center", kSaved)
      .Property<&Collider::attachedRigidbody>("attachedRigidbody");
  table.Describe<BoxCollider, Collider>("BoxCollider").Property<&BoxCollider::size, &BoxCollider::size>("size", kSaved);
  table.Describe<SphereCollider, Collider>("SphereCollider")
      .Property<&SphereCollider::radius, &SphereCollider::radius>("radius", kSaved);
  table.Describe<Collision>("Collision")
      .Property<&Collision::collider>("collider")
      .Property<&Collision::rigidbody>("rigidbody")
      .Property<&Collision::relativeVelocity>("relativeVelocity")
      .Property<&Collision::gameObject>("gameObject")
      .Property<&Collision::transform>("transform")
      .Property<&Collision::contactCount>("contactCount");
}

}  // namespace engine
