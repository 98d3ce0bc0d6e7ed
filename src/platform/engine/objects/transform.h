#pragma once
// Transform: placement of a scene object and its place in the hierarchy. Every GameObject
// has exactly one, as its first component; it cannot be added, removed or destroyed on its
// own.
//
// Local values are stored (position, rotation, scale relative to the parent); world values
// are computed through the parent chain on each call, so they are always current. A point
// goes from local to world as parent.TransformPoint(localPosition + localRotation *
// Scale(localScale, p)) up the chain, which is exact for any combination of rotations and
// scales. lossyScale is the product of the local scales up the chain (exact when the scaled
// ancestors are not rotated against non-uniform scales, as in the engine).
//
// The children of a transform are its object's child objects, in sibling order. Reparenting
// (SetParent) moves the object with its subtree; the object's activeInHierarchy follows the
// new parent, with the enable/disable callbacks that implies.
#include <string_view>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
 public:
  std::string TypeName() const override { return "Transform"; }
  Transform(const Transform&) = delete;

  // ---- local placement ----
  Vector3 localPosition() const { return local_position_; }
  void set_localPosition(Vector3 position) { local_position_ = position; }
  Quaternion localRotation() const { return local_rotation_; }
  void set_localRotation(Quaternion rotation) { local_rotation_ = rotation.normalized(); }
  Vector3 localScale() const { return local_scale_; }
  void set_localScale(Vector3 scale) { local_scale_ = scale; }
  Vector3 localEulerAngles() const { return local_rotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 euler) { local_rotation_ = Quaternion::Euler(euler); }

  // ---- world placement ----
  Vector3 position() const;
  void set_position(Vector3 position);
  Quaternion rotation() const;
  void set_rotation(Quaternion rotation);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 euler) { set_rotation(Quaternion::Euler(euler)); }
  Vector3 lossyScale() const;
  // World axes of this transform.
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }
  Vector3 forward() const { return rotation() * Vector3::Forward(); }

  // ---- conversions ----
  // Points: position, rotation and scale apply. Vectors: rotation and scale (no position).
  // Directions: rotation only. The inverses divide by the scales; a zero scale on an axis
  // gives 0 on that axis instead of an infinity.
  Vector3 TransformPoint(Vector3 point) const;
  Vector3 InverseTransformPoint(Vector3 point) const;
  Vector3 TransformVector(Vector3 vector) const;
  Vector3 InverseTransformVector(Vector3 vector) const;
  Vector3 TransformDirection(Vector3 direction) const;
  Vector3 InverseTransformDirection(Vector3 direction) const;

  // Moves by `translation`, given in world axes or in this transform's own axes.
  void Translate(Vector3 translation, Space relative_to = Space::Self);
  // Rotates by Euler degrees, around its own axes or the world axes.
  void Rotate(Vector3 euler, Space relative_to = Space::Self);

  // ---- hierarchy ----
  Transform* parent() const;
  // Same as SetParent(parent, true).
  void set_parent(Transform* parent) { SetParent(parent, true); }
  // Moves this object under `parent` (nullptr: to the scene root) as its last child. With
  // world_position_stays the world position, rotation and (as far as representable) scale are
  // kept; without it the local values are kept. Refused with an error line when `parent` is
  // this transform or one of its descendants, or belongs to another engine.
  void SetParent(Transform* parent, bool world_position_stays = true);
  Transform* root() const;
  int childCount() const;
  // nullptr (and an error line) when out of range.
  Transform* GetChild(int index) const;
  std::vector<Transform*> children() const;
  // A descendant by "name" or "a/b/c" (each segment a direct child of the previous), inactive
  // objects included; nullptr when there is none. An empty path gives this transform.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too

  // Index among its siblings (the parent's children, or the scene's root objects).
  int GetSiblingIndex() const;
  // Clamped to the valid range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

 private:
  friend class GameObject;
  Transform();

  Vector3 local_position_;
  Quaternion local_rotation_;
  Vector3 local_scale_{1, 1, 1};
};

}  // namespace engine
