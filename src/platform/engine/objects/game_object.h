#pragma once
// Scene objects. A GameObject has a name, an active flag, a Transform (always present, its
// first component), further components, and child objects in sibling order. Objects are
// owned by the engine: the scene holds the root objects, each object its components and
// children. Make them with engine::CreateGameObject (engine.h); remove them with
// engine::Destroy. Callers hold raw pointers within a frame and Handle<GameObject> across
// frames.
//
// Active state: activeSelf is the object's own flag; activeInHierarchy is true when it and
// every ancestor are active. Only components of objects active in the hierarchy wake, get
// frame callbacks and run tasks; deactivating an object disables its components (OnDisable)
// and stops their tasks.
//
// Component queries match by dynamic_cast (a base class finds derived components), in
// component order; components whose destruction is pending are still found until it takes
// effect. The *InChildren and *InParent queries include the object itself and consider only
// objects active in the hierarchy unless include_inactive is set; *InChildren searches depth
// first in sibling order.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/sibling_list.h"
#include "platform/engine/objects/transform.h"

namespace engine {

class Engine;

// A type-erased component test, for callers that know types only at run time (the binding
// layer, the scene reader).
using ComponentPredicate = std::function<bool(const Component&)>;

class GameObject final : public Object {
 public:
  ~GameObject() override;
  std::string TypeName() const override { return "GameObject"; }

  Engine* engine() const { return engine_; }
  Transform* transform() const { return transform_; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  // Changes the own flag; when that changes activeInHierarchy of this subtree, components
  // wake / enable (parents before children) or disable and stop their tasks.
  void SetActive(bool active);

  // Tags default to "Untagged".
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  // True once engine::Destroy was called on this object (not set on its children), until it
  // is gone.
  bool destroyPending() const { return destroy_pending_; }

  // ---- adding ----
  // Creates a component, attaches it and, when the object is active in the hierarchy, wakes
  // and enables it before returning. Returns nullptr (with an error line) when the object is
  // being destroyed.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  // Attaches a component made elsewhere (for factories that know the type only at run time).
  // Same waking rule; returns it, or nullptr when refused (null, or the object is being
  // destroyed).
  Component* AddComponent(std::unique_ptr<Component> component);
  // The first T on the object that is not going (Component::destroyPending), else a new one
  // added as AddComponent does (nullptr when refused). `added`, when given, tells which.
  template <class T>
  T* GetOrAddComponent(bool* added = nullptr);

  // ---- queries ----
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T> T* GetComponentInParent(bool include_inactive = false) const;
  // Every match on this object and its ancestors, nearest object first (component order within
  // an object).
  template <class T> std::vector<T*> GetComponentsInParent(bool include_inactive = false) const;

  Component* GetComponent(const ComponentPredicate& match) const;
  // The first component whose dynamic type is exactly `type`.
  Component* GetComponent(std::type_index type) const;
  std::vector<Component*> GetComponents(const ComponentPredicate& match) const;
  Component* GetComponentInChildren(const ComponentPredicate& match, bool include_inactive = false) const;
  std::vector<Component*> GetComponentsInChildren(const ComponentPredicate& match,
                                                  bool include_inactive = false) const;
  Component* GetComponentInParent(const ComponentPredicate& match, bool include_inactive = false) const;
  std::vector<Component*> GetComponentsInParent(const ComponentPredicate& match,
                                                bool include_inactive = false) const;

  // All components, the Transform first.
  std::vector<Component*> components() const;
  int componentCount() const { return static_cast<int>(components_.size()); }

  // An active object by name, or by path "a/b" (b a child of an object named a, anywhere in
  // the scene) or "/a/b" (a a root object). Only objects active in the hierarchy are found;
  // searches the current engine's scene, roots in order, depth first.
  static GameObject* Find(std::string_view name_or_path);
  // The first / every active object with the tag.
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend class SiblingList;

  GameObject(Engine* engine, std::string name);
  Component* Attach(std::unique_ptr<Component> component);
  static inline constinit thread_local GameObject* t_constructing_owner = nullptr;

  Engine* engine_;
  Transform* transform_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  SiblingList children_;
  size_t sibling_slot_ = 0;  // where it is in its SiblingList
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroy_pending_ = false;
  bool destroying_ = false;
};

// ---- templates ----

namespace detail {
template <class T>
bool IsA(const Component& c) {
  if constexpr (std::is_same_v<T, Component>)
    return true;
  else
    return dynamic_cast<const T*>(&c) != nullptr;
}
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
  static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
  GameObject* previous = t_constructing_owner;
  t_constructing_owner = this;
  std::unique_ptr<T> made;
  try {
    made = std::make_unique<T>(std::forward<Args>(args)...);
  } catch (...) {
    t_constructing_owner = previous;
    throw;
  }
  t_constructing_owner = previous;
  return static_cast<T*>(Attach(std::move(made)));
}

template <class T>
T* GameObject::GetOrAddComponent(bool* added) {
  if (added) *added = false;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyPending()) return t;
  T* made = AddComponent<T>();
  if (added) *added = made != nullptr;
  return made;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool include_inactive) const {
  return dynamic_cast<T*>(GetComponentInChildren(detail::IsA<T>, include_inactive));
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  for (Component* c : GetComponentsInChildren(detail::IsA<T>, include_inactive)) out.push_back(dynamic_cast<T*>(c));
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool include_inactive) const {
  return dynamic_cast<T*>(GetComponentInParent(detail::IsA<T>, include_inactive));
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool include_inactive) const {
  std::vector<T*> out;
  for (Component* c : GetComponentsInParent(detail::IsA<T>, include_inactive)) out.push_back(dynamic_cast<T*>(c));
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return game_object_ ? game_object_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return game_object_ ? game_object_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool include_inactive) const {
  return game_object_ ? game_object_->GetComponentInChildren<T>(include_inactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool include_inactive) const {
  return game_object_ ? game_object_->GetComponentInParent<T>(include_inactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInParent(bool include_inactive) const {
  return game_object_ ? game_object_->GetComponentsInParent<T>(include_inactive) : std::vector<T*>{};
}

}  // namespace engine
