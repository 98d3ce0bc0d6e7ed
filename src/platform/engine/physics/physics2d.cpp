/*
 * Runs the 2D components on a Box2D world that each engine holds as a service. Enabling a
 * component adds it to the world's lists and creates its Box2D body or fixture; disabling or
 * destroying it takes both away, and setters change the live Box2D objects or rebuild the fixture.
 * Each physics step copies poses the game changed into Box2D, advances the simulation, copies the
 * results back to the transforms, then turns touching contacts into events. Game code receives
 * events only after Box2D has finished stepping, because bodies and fixtures cannot be created or
 * destroyed while it steps.
 */
#include "platform/engine/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/physics/contact_pairs.h"

namespace engine {
namespace {
// Floor for collider sides and radii, so that Box2D is never handed a box or circle of zero size.
constexpr float kMinColliderExtent = 0.0001f;
}
namespace detail {

namespace {


b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
Vector2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

// Rotation about z in radians, as a 2D body has it.
float AngleOf(const Transform& t) { return t.eulerAngles().z * Mathf::Deg2Rad; }

// Dynamic shares the default branch with values outside the enum, so a body type always comes out.
b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

// What a solid pair carries from the contact list to its receivers. For a trigger pair count stays
// 0 and the normal zero.
struct Contact2D {
  int count = 0;
  Vector2 points[b2_maxManifoldPoints];
  Vector2 normal;  // from the pair's first collider toward its second
};
}  // namespace

// The lists hold plain pointers and own nothing: a component has to leave through RemoveBody or
// RemoveCollider before it dies. While a component is listed its world_ points here, which is also
// what makes a second add or remove do nothing.
class PhysicsWorld2D final : public EngineService, b2DestructionListener {
 public:
  explicit PhysicsWorld2D(Engine& engine) : engine_(engine), world_(b2Vec2(0, -9.81f)) {
    world_.SetDestructionListener(this);
  }
  ~PhysicsWorld2D() override {
    // Components that outlive the world (they should not) forget it.
    for (Rigidbody2D* r : bodies_) {
      r->world_ = nullptr;
      r->body_ = nullptr;
    }
    for (Collider2D* c : colliders_) {
      c->world_ = nullptr;
      c->fixture_ = nullptr;
      c->own_body_ = nullptr;
    }
  }

  // Asking for the service creates the world when the engine has none yet, so queries that should
  // not create it use FindService instead.
  static PhysicsWorld2D& Of(Engine* engine) {
    if (!engine) throw std::logic_error("2D physics needs a running engine");
    return engine->Service<PhysicsWorld2D>();
  }

  b2World& world() { return world_; }
  size_t touchingPairs() const { return pairs_.size(); }

  // Builds the Box2D body from the values the component kept while outside the world, then pulls
  // in the object's colliders that are already there. The body faces the object's rotation about z
  // only.
  void AddBody(Rigidbody2D* r) {
    if (r->world_) return;
    r->world_ = this;
    bodies_.push_back(r);
    Transform* t = r->transform();
    b2BodyDef def;
    def.type = ToB2(r->body_type_);
    def.position = ToB2(Vector2(t->position()));
    def.angle = AngleOf(*t);
    def.gravityScale = r->gravity_scale_;
    def.linearVelocity = ToB2(r->velocity_);
    // Components speak degrees and Box2D radians: 90 degrees per second becomes about 1.571.
    def.angularVelocity = r->angular_velocity_ * Mathf::Deg2Rad;
    r->body_ = world_.CreateBody(&def);
    // Records the starting pose as known, so the first step does not take it for a move by the
    // game.
    Synced(r->body_, *t);
    // Colliders of the object move over to the body.
    for (Collider2D* c : r->GetComponents<Collider2D>())
      if (c->world_) Attach(c);
  }

  // Copies the velocities back into the component before the body goes, so enabling it again
  // resumes the motion. Colliders that rode on the body stay in the world as static ones.
  void RemoveBody(Rigidbody2D* r) {
    if (!r->world_) return;
    std::erase(bodies_, r);
    r->world_ = nullptr;
    if (!r->body_) return;
    r->velocity_ = FromB2(r->body_->GetLinearVelocity());
    r->angular_velocity_ = r->body_->GetAngularVelocity() * Mathf::Rad2Deg;
    b2Body* body = r->body_;
    // Collected first and attached later: Attach must not run until the old body is gone and body_
    // is null.
    std::vector<Collider2D*> moved;
    for (Collider2D* c : colliders_)
      if (c->fixture_ && c->fixture_->GetBody() == body) {
        // The fixture pointer is cleared here because Attach begins with Detach, which would
        // otherwise destroy the same fixture a second time.
        body->DestroyFixture(c->fixture_);
        c->fixture_ = nullptr;
        moved.push_back(c);
      }
    DestroyBody(body);
    // From here attachedRigidbody() no longer returns this component, which is what makes Attach
    // give each collider a static body of its own.
    r->body_ = nullptr;
    for (Collider2D* c : moved) Attach(c);  // back to static bodies of their own
  }

  void AddCollider(Collider2D* c) {
    if (c->world_) return;
    c->world_ = this;
    colliders_.push_back(c);
    Attach(c);
  }

  // The pairs this collider was in stay in pairs_ until the next step, which finds them no longer
  // touching.
  void RemoveCollider(Collider2D* c) {
    if (!c->world_) return;
    Detach(c);
    std::erase(colliders_, c);
    c->world_ = nullptr;
  }

  // (Re)makes the collider's fixture on the body it belongs to now.
  void Attach(Collider2D* c) {
    // Dropping the old fixture first lets the same call serve for joining, for a changed shape and
    // for a change of body.
    Detach(c);
    Rigidbody2D* r = c->attachedRigidbody();
    b2Body* body = r ? r->body_ : nullptr;
    Transform* t = c->transform();
    if (!body) {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = ToB2(Vector2(t->position()));
      def.angle = AngleOf(*t);
      c->own_body_ = world_.CreateBody(&def);
      Synced(c->own_body_, *t);
      body = c->own_body_;
    }
    // Scale is baked into the shape here, so a later change of scale has no effect until the next
    // Attach. A negative scale counts by its size: (-2, 1) is used as (2, 1).
    Vector3 scale = t->lossyScale();
    c->fixture_ = c->MakeFixture(body, {std::fabs(scale.x), std::fabs(scale.y)});
    // A polygon with unusable points yields no fixture. The collider stays listed, so better
    // points can still bring it in.
    if (c->fixture_) {
      c->fixture_->SetSensor(c->is_trigger_);
      // The way back from a Box2D contact to the component. PhysicsStep casts it to Collider2D*,
      // so exactly that pointer type must be stored, not one to a derived class.
      c->fixture_->GetUserData().pointer = reinterpret_cast<uintptr_t>(c);
    }
  }

  // Works in any state, including a collider that has neither a fixture nor a body. The fixture
  // goes before the body that may carry it.
  void Detach(Collider2D* c) {
    if (c->fixture_) {
      c->fixture_->GetBody()->DestroyFixture(c->fixture_);
      c->fixture_ = nullptr;
    }
    if (c->own_body_) {
      DestroyBody(c->own_body_);
      c->own_body_ = nullptr;
    }
  }

  void PhysicsStep(float dt) override {
    // Remaining pairs keep the step going even with no components left, so that their Exit events
    // can still be sent.
    if (bodies_.empty() && colliders_.empty() && pairs_.size() == 0) return;
    // 1. the game's moves
    for (Rigidbody2D* r : bodies_)
      if (r->body_) Place(r->body_, *r->transform());
    for (Collider2D* c : colliders_)
      if (c->own_body_) Place(c->own_body_, *c->transform());
    // 2. the step
    world_.Step(dt, 8, 3);
    // 3. bodies move their objects
    for (Rigidbody2D* r : bodies_) {
      b2Body* b = r->body_;
      // A static body is never moved by Box2D, so its object keeps the pose the game gave it.
      if (!b || b->GetType() == b2_staticBody) continue;
      Transform* t = r->transform();
      Vector3 p = t->position();
      // Box2D knows nothing of depth or tilt: z here, and the x and y angles below, are taken from
      // the object and written back unchanged.
      t->set_position({b->GetPosition().x, b->GetPosition().y, p.z});
      Vector3 e = t->eulerAngles();
      t->set_rotation(Quaternion::Euler(e.x, e.y, b->GetAngle() * Mathf::Rad2Deg));
      // Remembers the pose as read back from the transform. Without this the next step would see a
      // difference, set the body again and wake it, so no moving body could ever come to rest and
      // sleep.
      Synced(b, *t);
    }
    // 4. contacts
    pairs_.Begin();
    for (b2Contact* contact = world_.GetContactList(); contact; contact = contact->GetNext()) {
      // Box2D lists a contact as soon as the bounding boxes meet; only those whose shapes really
      // touch count.
      if (!contact->IsTouching() || !contact->IsEnabled()) continue;
      auto* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
      auto* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
      if (!a || !b) continue;
      Contact2D extra;
      // One sensor is enough to make the pair a trigger. Box2D computes no contact points for
      // sensors, so there is no manifold to read.
      bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
      if (!trigger) {
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // Only the first pointCount entries of the manifold are meaningful, one or two for a
        // touching solid pair.
        extra.count = contact->GetManifold()->pointCount;
        for (int i = 0; i < extra.count; ++i) extra.points[i] = FromB2(manifold.points[i]);
        extra.normal = FromB2(manifold.normal);
      }
      pairs_.Touching(a, b, trigger, extra);
    }
    // Events go out only after the walk over the contact list has ended, since a receiver may
    // destroy a collider and with it contacts of that list.
    auto events = pairs_.End();
    for (auto& [phase, pair] : events) Dispatch(phase, pair);
  }

 private:
  using Pairs = ContactPairs<Collider2D, Contact2D>;

  void SayGoodbye(b2Joint*) override {}
  // Box2D calls this for fixtures that die along with their body in DestroyBody, not for those
  // removed by DestroyFixture. It keeps a collider from holding a pointer to a freed fixture.
  void SayGoodbye(b2Fixture* fixture) override {
    if (auto* c = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer)) c->fixture_ = nullptr;
  }

  // The pose entry is keyed by the body's address, which Box2D may hand out again, so the two have
  // to go together. Destroy bodies through here and not directly on world_.
  void DestroyBody(b2Body* body) {
    synced_.erase(body);
    world_.DestroyBody(body);
  }

  // The full 3D pose of the object, as it was when body and object last agreed.
  struct Pose {
    Vector3 position;
    Quaternion rotation;
  };
  void Synced(b2Body* body, const Transform& t) { synced_[body] = {t.position(), t.rotation()}; }
  // Moves the body only if the game changed the object since the last agreement. An object set
  // from (0, 0) to (3, 2) teleports its body there and wakes it, with its velocity kept; an
  // untouched one leaves the simulation undisturbed.
  void Place(b2Body* body, const Transform& t) {
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    auto it = synced_.find(body);
    if (it != synced_.end() && it->second.position == p && it->second.rotation == q) return;
    body->SetTransform(ToB2(Vector2(p)), AngleOf(t));
    body->SetAwake(true);
    synced_[body] = {p, q};
  }

  static Vector2 VelocityOf(Collider2D* c) {
    Rigidbody2D* r = c->attachedRigidbody();
    return r ? r->velocity() : Vector2{};
  }

  // Sends one event to both objects of a pair.
  void Dispatch(Pairs::Phase phase, const Pairs::Pair& pair) {
    // Side 0 tells the first collider's object, side 1 the second's. The handles are read anew for
    // each side because receivers on side 0 may destroy either collider.
    for (int side = 0; side < 2; ++side) {
      Collider2D* own = side == 0 ? pair.a.get() : pair.b.get();
      Collider2D* other = side == 0 ? pair.b.get() : pair.a.get();
      if (!own || !other) return;  // a collider was destroyed by an earlier receiver
      GameObject* object = own->gameObject();
      if (pair.trigger) {
        const char* name = phase == Pairs::Phase::Enter ? "OnTriggerEnter2D"
                           : phase == Pairs::Phase::Stay ? "OnTriggerStay2D"
                                                         : "OnTriggerExit2D";
        // Checked again for every component, so once one receiver destroys the other collider, the
        // remaining ones are not called with a dead pointer.
        Handle<Collider2D> keep(other);
        engine_.SendToComponents(object, name, [&](Component& c) {
          auto* h = dynamic_cast<Trigger2DHandler*>(&c);
          Collider2D* o = keep.get();
          if (!h || !o) return;
          if (phase == Pairs::Phase::Enter) h->OnTriggerEnter2D(o);
          else if (phase == Pairs::Phase::Stay) h->OnTriggerStay2D(o);
          else h->OnTriggerExit2D(o);
        });
        continue;
      }
      // One record per side, shared by all receivers on that object. A receiver may keep the
      // pointer after the call.
      auto collision = std::make_shared<Collision2D>();
      collision->collider = other;
      collision->otherCollider = own;
      collision->rigidbody = other->attachedRigidbody();
      collision->otherRigidbody = own->attachedRigidbody();
      // Velocities are read after the step, so they already include Box2D's response to the
      // contact. With the other at rest and its own body at (0, -5), the result is (0, 5).
      collision->relativeVelocity = VelocityOf(other) - VelocityOf(own);
      Vector2 normal = pair.extra.normal;
      // Receivers expect the normal to point at themselves. With ground as first and a box on top
      // as second it is (0, 1): the box gets (0, 1), the ground (0, -1).
      if (side == 0) normal = -normal;  // the manifold's normal points from the first toward the second
      for (int i = 0; i < pair.extra.count; ++i) collision->contacts.push_back({pair.extra.points[i], normal});
      const char* name = phase == Pairs::Phase::Enter ? "OnCollisionEnter2D"
                         : phase == Pairs::Phase::Stay ? "OnCollisionStay2D"
                                                       : "OnCollisionExit2D";
      engine_.SendToComponents(object, name, [&](Component& c) {
        auto* h = dynamic_cast<Collision2DHandler*>(&c);
        if (!h) return;
        if (phase == Pairs::Phase::Enter) h->OnCollisionEnter2D(collision);
        else if (phase == Pairs::Phase::Stay) h->OnCollisionStay2D(collision);
        else h->OnCollisionExit2D(collision);
      });
    }
  }

  Engine& engine_;
  b2World world_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  // Pose at which each body and its object last agreed; Place compares against it to detect moves
  // by the game.
  std::unordered_map<b2Body*, Pose> synced_;
  // Touching pairs, carried from one step to the next to tell Enter, Stay and Exit apart.
  Pairs pairs_;
};

}  // namespace detail

using detail::PhysicsWorld2D;

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() {
  // The world lists this component by plain pointer, so it must be taken out here if it was not
  // disabled before.
  if (world_) world_->RemoveBody(this);
}

void Rigidbody2D::OnEnable() { PhysicsWorld2D::Of(engine()).AddBody(this); }
void Rigidbody2D::OnDisable() {
  if (world_) world_->RemoveBody(this);
}

// On a live body Box2D recomputes the mass, drops the existing contacts and finds them again in
// the next step. A body turned static also loses its velocity.
void Rigidbody2D::set_bodyType(RigidbodyType2D type) {
  body_type_ = type;
  if (body_) body_->SetType(detail::ToB2(type));
}

void Rigidbody2D::set_gravityScale(float scale) {
  gravity_scale_ = std::isfinite(scale) ? scale : 0;
  if (body_) body_->SetGravityScale(gravity_scale_);
}

// The body holds the true value while there is one; the field is only the copy that applies
// outside the world.
Vector2 Rigidbody2D::velocity() const { return body_ ? detail::FromB2(body_->GetLinearVelocity()) : velocity_; }
void Rigidbody2D::set_velocity(Vector2 velocity) {
  // One bad coordinate zeroes the whole vector, since a NaN in Box2D would spread to the body's
  // position.
  if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) velocity = {};
  velocity_ = velocity;
  if (body_) {
    body_->SetLinearVelocity(detail::ToB2(velocity));
    // A sleeping body is skipped by the simulation, so it is woken to act on the new value.
    body_->SetAwake(true);
  }
}
float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * Mathf::Rad2Deg : angular_velocity_;
}
void Rigidbody2D::set_angularVelocity(float degrees_per_second) {
  angular_velocity_ = std::isfinite(degrees_per_second) ? degrees_per_second : 0;
  if (body_) body_->SetAngularVelocity(angular_velocity_ * Mathf::Deg2Rad);
}

// ---- Collider2D ----

Collider2D::~Collider2D() {
  // Removal only detaches and never makes a shape, which matters because the derived class with
  // its MakeFixture is already gone at this point.
  if (world_) world_->RemoveCollider(this);
}

void Collider2D::OnEnable() { PhysicsWorld2D::Of(engine()).AddCollider(this); }
void Collider2D::OnDisable() {
  if (world_) world_->RemoveCollider(this);
}

// Tests world_ rather than fixture_, so a collider whose last shape was refused gets another try.
// Outside the world nothing needs doing: enabling builds the shape from the current values.
void Collider2D::ShapeChanged() {
  if (world_) world_->Attach(this);
}

// The flag alone can change on the live fixture, so the shape is not rebuilt.
void Collider2D::set_isTrigger(bool trigger) {
  is_trigger_ = trigger;
  if (fixture_) fixture_->SetSensor(trigger);
}

void Collider2D::set_offset(Vector2 offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) offset = {};
  offset_ = offset;
  ShapeChanged();
}

bool Collider2D::OverlapPoint(Vector2 point) const {
  if (!fixture_ || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  // The body follows its object only at the next physics step; the object's pose is current.
  const Transform& t = *transform();
  b2Transform pose(detail::ToB2(Vector2(t.position())), b2Rot(detail::AngleOf(t)));
  // Asks the shape with the pose above and not the fixture, which would use the body's older one.
  // A unit box whose object was just moved to (10, 0) already contains (10.4, 0).
  return fixture_->GetShape()->TestPoint(pose, detail::ToB2(point));
}

// A disabled Rigidbody2D counts as none. Attach relies on this to choose between the shared body
// and a static one.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  Rigidbody2D* r = GetComponent<Rigidbody2D>();
  return r && r->inWorld() ? r : nullptr;
}

namespace {
// Brings a size into the usable range: -2 gives 2, while 0, NaN and infinity give 0.0001.
float Extent(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinColliderExtent) : kMinColliderExtent; }
}  // namespace

void BoxCollider2D::set_size(Vector2 size) {
  size_ = {Extent(size.x), Extent(size.y)};
  ShapeChanged();
}

b2Fixture* BoxCollider2D::MakeFixture(b2Body* body, Vector2 scale) {
  b2PolygonShape shape;
  Vector2 o = Vector2::Scale(offset(), scale);
  // SetAsBox takes half sides: size (2, 1) at scale (3, 1) gives 3 and 0.5. The floor is applied
  // again because a scale of 0 would flatten even a valid size.
  shape.SetAsBox(std::max(size_.x * scale.x / 2, kMinColliderExtent), std::max(size_.y * scale.y / 2, kMinColliderExtent),
                 detail::ToB2(o), 0);
  b2FixtureDef def;
  def.shape = &shape;
  // With density 1 a shape's mass equals its area, so larger colliders make heavier dynamic
  // bodies.
  def.density = 1;
  // Box2D copies the shape, so the local one may go out of scope.
  return body->CreateFixture(&def);
}

void CircleCollider2D::set_radius(float radius) {
  radius_ = Extent(radius);
  ShapeChanged();
}

b2Fixture* CircleCollider2D::MakeFixture(b2Body* body, Vector2 scale) {
  b2CircleShape shape;
  shape.m_p = detail::ToB2(Vector2::Scale(offset(), scale));
  // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3) gives
  // 1.5.
  shape.m_radius = std::max(radius_ * std::max(scale.x, scale.y), kMinColliderExtent);
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1;
  return body->CreateFixture(&def);
}

// Accepts any points; they are judged in MakeFixture, and refused ones still remain readable
// through points().
void PolygonCollider2D::set_points(std::vector<Vector2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

b2Fixture* PolygonCollider2D::MakeFixture(b2Body* body, Vector2 scale) {
  if (points_.size() < 3 || points_.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
    Log::Error("PolygonCollider2D on '" + name() + "' needs 3 to " + std::to_string(b2_maxPolygonVertices) +
               " points, has " + std::to_string(points_.size()) + "; it takes no part in physics");
    return nullptr;
  }
  std::vector<b2Vec2> vertices;
  for (Vector2 p : points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      Log::Error("PolygonCollider2D on '" + name() + "' has a point that is not a number; it takes no part in physics");
      return nullptr;
    }
    vertices.push_back(detail::ToB2(Vector2::Scale(p + offset(), scale)));
  }
  // Box2D asserts on a hull without area; refuse such points first (twice the hull's area, by
  // the largest triangle: zero exactly when every point lies on one line or on one spot).
  float twice_area = 0;
  // Tries every triple, at most 56 for 8 points. The default square gives 1, while (0, 0), (1, 1),
  // (2, 2) give 0 and are refused. Scale is already included, so a scale of 0 on one axis ends up
  // refused too.
  for (size_t i = 0; i < vertices.size(); ++i)
    for (size_t j = i + 1; j < vertices.size(); ++j)
      for (size_t k = j + 1; k < vertices.size(); ++k)
        twice_area = std::max(twice_area, std::fabs(b2Cross(vertices[j] - vertices[i], vertices[k] - vertices[i])));
  if (twice_area < 1e-4f) {
    Log::Error("PolygonCollider2D on '" + name() + "': its points enclose no area; it takes no part in physics");
    return nullptr;
  }
  b2PolygonShape shape;
  // Box2D builds the convex hull itself, so the points may come in any order, and dents are
  // filled.
  shape.Set(vertices.data(), static_cast<int32>(vertices.size()));
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1;
  return body->CreateFixture(&def);
}

// ---- Collision2D ----

GameObject* Collision2D::gameObject() const {
  Collider2D* c = collider.get();
  return c ? c->gameObject() : nullptr;
}
Transform* Collision2D::transform() const {
  Collider2D* c = collider.get();
  return c ? c->transform() : nullptr;
}

// ---- Physics2D ----

Vector2 Physics2D::gravity() {
  // Without a current engine the default is reported; with one, the call creates the 2D world if
  // needed.
  Engine* e = Engine::Current();
  return e ? detail::FromB2(PhysicsWorld2D::Of(e).world().GetGravity()) : Vector2{0, -9.81f};
}
void Physics2D::set_gravity(Vector2 gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) {
    Log::Error("Physics2D.gravity must be finite; ignored");
    return;
  }
  if (Engine* e = Engine::Current()) PhysicsWorld2D::Of(e).world().SetGravity(detail::ToB2(gravity));
}
size_t Physics2D::touchingPairCount() {
  Engine* e = Engine::Current();
  // Looks the world up without creating it, so merely asking for the count has no side effect.
  auto* world = e ? e->FindService<PhysicsWorld2D>() : nullptr;
  return world ? world->touchingPairs() : 0;
}

// ---- scene files ----

namespace {
// All points are read before the collider is touched, so an error in the middle of the array
// leaves its old points in place.
void ReadPoints(PolygonCollider2D& c, const nlohmann::json& v, SceneContext&) {
  if (!v.is_array()) throw FieldError("expected an array of [x, y] points");
  std::vector<Vector2> points;
  for (const auto& p : v) {
    auto n = scene_detail::Numbers(p, 2);
    points.push_back({n[0], n[1]});
  }
  c.set_points(std::move(points));
}
}  // namespace

void DescribePhysics2DClasses(ClassTable& table) {
  table.Enum<RigidbodyType2D>("RigidbodyType2D")
      .Value("Dynamic", RigidbodyType2D::Dynamic)
      .Value("Kinematic", RigidbodyType2D::Kinematic)
      .Value("Static", RigidbodyType2D::Static);
  table.Describe<Rigidbody2D, Component>("Rigidbody2D")
      .Property<&Rigidbody2D::bodyType, &Rigidbody2D::set_bodyType>("bodyType", kSaved)
      .Property<&Rigidbody2D::velocity, &Rigidbody2D::set_velocity>("velocity", kSaved)
      .Property<&Rigidbody2D::angularVelocity, &Rigidbody2D::set_angularVelocity>("angularVelocity", kSaved)
      .Property<&Rigidbody2D::gravityScale, &Rigidbody2D::set_gravityScale>("gravityScale", kSaved);
  table.Describe<Collider2D, Component>("Collider2D")
      .Property<&Collider2D::isTrigger, &Collider2D::set_isTrigger>("isTrigger", kSaved)
      .Property<&Collider2D::offset, &Collider2D::set_offset>("offset", kSaved)
      .Property<&Collider2D::attachedRigidbody>("attachedRigidbody");
  table.Describe<BoxCollider2D, Collider2D>("BoxCollider2D")
      .Property<&BoxCollider2D::size, &BoxCollider2D::set_size>("size", kSaved);
  table.Describe<CircleCollider2D, Collider2D>("CircleCollider2D")
      .Property<&CircleCollider2D::radius, &CircleCollider2D::set_radius>("radius", kSaved);
  // The points go through a reader of their own, which hands them to set_points and so rebuilds
  // the shape.
  table.Describe<PolygonCollider2D, Collider2D>("PolygonCollider2D").SceneField("points", &ReadPoints);
  // The contact record has getters only and nothing marked as saved.
  table.Describe<Collision2D>("Collision2D")
      .Property<&Collision2D::collider>("collider")
      .Property<&Collision2D::otherCollider>("otherCollider")
      .Property<&Collision2D::rigidbody>("rigidbody")
      .Property<&Collision2D::otherRigidbody>("otherRigidbody")
      .Property<&Collision2D::relativeVelocity>("relativeVelocity")
      .Property<&Collision2D::gameObject>("gameObject")
      .Property<&Collision2D::transform>("transform")
      .Property<&Collision2D::contactCount>("contactCount");
}

}  // namespace engine
