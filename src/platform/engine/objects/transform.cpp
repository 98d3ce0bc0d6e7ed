/*
 * Computes world placement by recursing through the parent chain and keeps the object tree in
 * order when objects are moved. Only local values are stored, so each world setter converts its
 * argument into the parent's space first. The tree itself lives in the GameObjects: parent links,
 * child lists and ownership are read and changed there, with the engine's internals supplying the
 * sibling lists.
 */
#include "platform/engine/objects/transform.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {
namespace {
// For example, a scale of (2, 0, 4) inverts to (0.5, 0, 0.25).
float SafeInverse(float v) { return v != 0 ? 1.0f / v : 0.0f; }
Vector3 SafeInverse(Vector3 v) { return {SafeInverse(v.x), SafeInverse(v.y), SafeInverse(v.z)}; }
}  // namespace

Transform::Transform() = default;

Transform* Transform::parent() const {
  GameObject* p = gameObject()->parent_;
  return p ? p->transform() : nullptr;
}

Vector3 Transform::TransformPoint(Vector3 point) const {
  // Scale, then rotate, then offset: with position (5, 0, 0), scale 2 and no rotation, the point
  // (1, 0, 0) becomes (7, 0, 0) in the parent's space.
  Vector3 in_parent = local_position_ + local_rotation_ * Vector3::Scale(local_scale_, point);
  Transform* p = parent();
  return p ? p->TransformPoint(in_parent) : in_parent;
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const {
  Transform* p = parent();
  // The outermost ancestor is undone first, then each level subtracts, unrotates and unscales, the
  // reverse of TransformPoint: 7 - 5 = 2, and 2 * 0.5 = 1.
  Vector3 in_parent = p ? p->InverseTransformPoint(point) : point;
  return Vector3::Scale(SafeInverse(local_scale_), Quaternion::Inverse(local_rotation_) * (in_parent - local_position_));
}

Vector3 Transform::TransformVector(Vector3 vector) const {
  Vector3 in_parent = local_rotation_ * Vector3::Scale(local_scale_, vector);
  Transform* p = parent();
  return p ? p->TransformVector(in_parent) : in_parent;
}

Vector3 Transform::InverseTransformVector(Vector3 vector) const {
  Transform* p = parent();
  Vector3 in_parent = p ? p->InverseTransformVector(vector) : vector;
  return Vector3::Scale(SafeInverse(local_scale_), Quaternion::Inverse(local_rotation_) * in_parent);
}

Vector3 Transform::TransformDirection(Vector3 direction) const { return rotation() * direction; }

Vector3 Transform::InverseTransformDirection(Vector3 direction) const {
  return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::position() const {
  Transform* p = parent();
  // The stored position is already in the parent's space, so the parent converts it; this
  // transform's own rotation and scale must not apply.
  return p ? p->TransformPoint(local_position_) : local_position_;
}

void Transform::set_position(Vector3 position) {
  Transform* p = parent();
  local_position_ = p ? p->InverseTransformPoint(position) : position;
}

Quaternion Transform::rotation() const {
  Transform* p = parent();
  // Renormalizing at each level keeps rounding errors from building up along the chain.
  return p ? (p->rotation() * local_rotation_).normalized() : local_rotation_;
}

void Transform::set_rotation(Quaternion rotation) {
  Transform* p = parent();
  // World rotation is parent * local, so local is inverse(parent) * world.
  local_rotation_ = (p ? Quaternion::Inverse(p->rotation()) * rotation : rotation).normalized();
}

Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? Vector3::Scale(p->lossyScale(), local_scale_) : local_scale_;
}

void Transform::Translate(Vector3 translation, Space relative_to) {
  // Self uses the rotation only, so a translation of length 1 moves one world unit even when the
  // object is scaled by 3.
  set_position(position() + (relative_to == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 euler, Space relative_to) {
  Quaternion r = Quaternion::Euler(euler);
  // Multiplying on the right turns about the object's own axes, on the left about the world axes.
  if (relative_to == Space::Self)
    local_rotation_ = (local_rotation_ * r).normalized();
  else
    set_rotation(r * rotation());
}

void Transform::SetParent(Transform* new_parent, bool world_position_stays) {
  GameObject* go = gameObject();
  GameObject* target = new_parent ? new_parent->gameObject() : nullptr;
  // Setting the same parent again returns here, so it does not move the object to the end of its
  // siblings.
  if (target == go->parent_ || !control()->object) return;
  // A cycle would keep every walk up the parent chain from ending; IsChildOf also covers the
  // object itself.
  if (new_parent && new_parent->IsChildOf(this)) {
    Log::Error("SetParent: '" + go->name() + "' cannot become a child of itself or of its own descendant '" +
               target->name() + "'");
    return;
  }
  if (target && target->engine_ != go->engine_) {
    Log::Error("SetParent: '" + target->name() + "' belongs to another engine");
    return;
  }
  if (go->destroying_ || (target && target->destroying_)) {
    Log::Error("SetParent: cannot move '" + go->name() + "' while it or its new parent is being destroyed");
    return;
  }
  // World values depend on the parent chain, so they must be read before the link changes.
  Vector3 world_position = position();
  Quaternion world_rotation = rotation();
  Vector3 world_scale = lossyScale();

  Engine::Impl& impl = *go->engine_->impl_;
  // Ownership passes through this local between the two lists. The detach comes before parent_
  // changes, because SiblingsOf afterwards has to yield the new parent's list.
  std::unique_ptr<GameObject> owned = impl.DetachFromSiblings(go);
  if (!owned) return;
  go->parent_ = target;
  impl.SiblingsOf(go).push_back(std::move(owned));

  if (world_position_stays) {
    set_position(world_position);
    set_rotation(world_rotation);
    // A world scale of 2 under a parent whose world scale is 4 becomes a local 0.5; an axis where
    // the parent's scale is 0 gets 0.
    local_scale_ = target ? Vector3::Scale(world_scale, SafeInverse(target->transform()->lossyScale())) : world_scale;
  }
  bool parent_active = target ? target->active_in_hierarchy_ : true;
  // Runs after placement is settled, and only if the new parent changes the effective state: an
  // active object moved under an inactive parent turns inactive, while one with active_self_ false
  // stays inactive anywhere.
  if ((parent_active && go->active_self_) != go->active_in_hierarchy_) impl.SetHierarchyActive(go);

  // The moved subtree's components learn of their new parent chain (UI graphics find their
  // canvas again). Handles, as a callback may destroy what comes after it.
  std::vector<Handle<Component>> moved;
  for (Component* c : go->GetComponentsInChildren<Component>(true))
    if (c->awoken()) moved.emplace_back(c);
  for (const Handle<Component>& h : moved) {
    Component* c = h.get();
    if (!c || c->destroying_) continue;
    // Caught per component, so one failing callback does not keep the others from being told.
    try {
      c->OnTransformParentChanged();
    } catch (const std::exception& e) {
      Log::Exception("Exception in " + c->TypeName() + ".OnTransformParentChanged on '" + c->name() + "': " + e.what());
    }
  }
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return const_cast<Transform*>(t);
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children_.size()); }

Transform* Transform::GetChild(int index) const {
  const auto& children = gameObject()->children_;
  if (index < 0 || index >= static_cast<int>(children.size())) {
    Log::Error("GetChild: index " + std::to_string(index) + " out of range for '" + name() + "' with " +
               std::to_string(children.size()) + " children");
    return nullptr;
  }
  return children[index]->transform();
}

std::vector<Transform*> Transform::children() const {
  std::vector<Transform*> out;
  for (const auto& c : gameObject()->children_) out.push_back(c->transform());
  return out;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  if (path.empty()) return const_cast<Transform*>(t);
  // For "a/b" the first pass matches "a" and cuts the path to "b"; the second finds no slash and
  // returns the match. Among children of the same name the first in sibling order is taken,
  // without trying later ones.
  while (true) {
    size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const auto& c : t->gameObject()->children_) {
      if (c->name() == segment) {
        next = c->transform();
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
    if (slash == std::string_view::npos) return const_cast<Transform*>(t);
    path.remove_prefix(slash + 1);
  }
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  if (!ancestor) return false;
  for (const Transform* t = this; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  GameObject* go = gameObject();
  // Reports 0 when the object is not found in its sibling list.
  return static_cast<int>(go->engine_->impl_->SiblingsOf(go).IndexOf(go).value_or(0));
}

void Transform::SetSiblingIndex(int index) {
  GameObject* go = gameObject();
  if (!control()->object) return;  // destroyed: no longer among any siblings
  auto& siblings = go->engine_->impl_->SiblingsOf(go);
  int from = GetSiblingIndex();
  // With 4 siblings, 9 becomes 3 and -2 becomes 0. The clamp needs a non-empty list, which holds
  // because a live object is among its own siblings.
  int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  siblings.Move(static_cast<size_t>(from), static_cast<size_t>(to));
}

void Transform::SetAsLastSibling() {
  GameObject* go = gameObject();
  SetSiblingIndex(static_cast<int>(go->engine_->impl_->SiblingsOf(go).size()) - 1);
}

}  // namespace engine
