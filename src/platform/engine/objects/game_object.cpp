/*
 * Builds a scene object around its Transform, attaches further components, and answers queries
 * over components, ancestors, descendants and tags. Both ways of adding a component end in Attach,
 * which stores it and then hands it to Engine::Impl to be registered and refreshed. Query results
 * are raw pointers; components_ keeps the ownership. The downward searches are recursive
 * collectors that stop early when one match is enough. The static lookups start from
 * Engine::Current() and find nothing when there is none.
 */
#include "platform/engine/objects/game_object.h"

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {

GameObject::GameObject(Engine* engine, std::string name) : Object(std::move(name)), engine_(engine) {
  // The Transform goes straight into components_ rather than through Attach, so it is the first
  // component and is never registered for the frame passes.
  std::unique_ptr<Transform> t(new Transform());
  t->game_object_ = this;
  t->has_enabled_flag_ = false;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

// Popping one at a time fixes the order, since std::vector does not specify in which order clear()
// destroys its elements.
GameObject::~GameObject() {
  // Children first, then components in reverse order of adding (the Transform last).
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  if (destroying_) return;  // stays inactive until it is gone
  // A root object counts as having an active parent.
  bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
  // The subtree is walked only when the effective state changes. Under an inactive parent,
  // SetActive(true) gives false && true = false, which equals the current state, so only the own
  // flag is stored.
  if ((parent_active && active) != active_in_hierarchy_) {
    engine_->impl_->SetHierarchyActive(this);
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) {
    Log::Error("AddComponent on '" + name() + "': no component given");
    return nullptr;
  }
  return Attach(std::move(component));
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  // On refusal the component is destroyed as the parameter goes out of scope, so a caller must not
  // keep a pointer to it.
  if (destroying_ || !control()->object) {
    Log::Error("AddComponent: '" + name() + "' is being destroyed; " + component->TypeName() + " not added");
    return nullptr;
  }
  Component* c = component.get();
  // Owner and storage are set before Refresh, because Refresh reads the object's active state and
  // can run callbacks that query this object.
  c->game_object_ = this;
  components_.push_back(std::move(component));
  Engine::Impl& impl = *engine_->impl_;
  impl.Register(c);
  impl.Refresh(c);
  return c;
}

Component* GameObject::GetComponent(const ComponentPredicate& match) const {
  for (const auto& c : components_)
    if (match(*c)) return c.get();
  return nullptr;
}

Component* GameObject::GetComponent(std::type_index type) const {
  for (const auto& c : components_) {
    // typeid on a reference to a polymorphic class gives the dynamic type, so a component derived
    // from `type` does not match here.
    const Component& component = *c;
    if (std::type_index(typeid(component)) == type) return c.get();
  }
  return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const ComponentPredicate& match) const {
  std::vector<Component*> out;
  for (const auto& c : components_)
    if (match(*c)) out.push_back(c.get());
  return out;
}

namespace {
// An object's own matches come before those of its children. With first_only, `out` must be empty
// on the first call, because a non-empty `out` is the signal that ends the recursion.
void CollectInChildren(const GameObject* go, const ComponentPredicate& match, bool include_inactive, bool first_only,
                       std::vector<Component*>& out) {
  if (!include_inactive && !go->activeInHierarchy()) return;  // nor is anything below it
  // components() returns a copy of the list, so this loop does not depend on components_ staying
  // unchanged while `match` runs.
  for (Component* c : go->components()) {
    if (match(*c)) {
      out.push_back(c);
      if (first_only) return;
    }
  }
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    CollectInChildren(t->GetChild(i)->gameObject(), match, include_inactive, first_only, out);
    if (first_only && !out.empty()) return;
  }
}
}  // namespace

Component* GameObject::GetComponentInChildren(const ComponentPredicate& match, bool include_inactive) const {
  std::vector<Component*> out;
  CollectInChildren(this, match, include_inactive, true, out);
  return out.empty() ? nullptr : out.front();
}

std::vector<Component*> GameObject::GetComponentsInChildren(const ComponentPredicate& match,
                                                            bool include_inactive) const {
  std::vector<Component*> out;
  CollectInChildren(this, match, include_inactive, false, out);
  return out;
}

Component* GameObject::GetComponentInParent(const ComponentPredicate& match, bool include_inactive) const {
  for (const GameObject* go = this; go; go = go->parent_) {
    // An inactive object is skipped without ending the climb, since its parent may still be
    // active; the downward search can cut the whole branch instead.
    if (!include_inactive && !go->active_in_hierarchy_) continue;
    if (Component* c = go->GetComponent(match)) return c;
  }
  return nullptr;
}

std::vector<Component*> GameObject::GetComponentsInParent(const ComponentPredicate& match,
                                                          bool include_inactive) const {
  std::vector<Component*> out;
  for (const GameObject* go = this; go; go = go->parent_) {
    if (!include_inactive && !go->active_in_hierarchy_) continue;
    for (Component* c : go->GetComponents(match)) out.push_back(c);
  }
  return out;
}

std::vector<Component*> GameObject::components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_) out.push_back(c.get());
  return out;
}

GameObject* GameObject::Find(std::string_view name_or_path) {
  Engine* e = Engine::Current();
  return e ? e->Find(name_or_path) : nullptr;
}

namespace {
void CollectTagged(GameObject* go, std::string_view tag, bool first_only, std::vector<GameObject*>& out) {
  // Nothing below an inactive object can be active in the hierarchy, so the branch ends here.
  if (!go->activeInHierarchy()) return;
  if (go->CompareTag(tag)) {
    out.push_back(go);
    if (first_only) return;
  }
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    CollectTagged(t->GetChild(i)->gameObject(), tag, first_only, out);
    if (first_only && !out.empty()) return;
  }
}

std::vector<GameObject*> Tagged(std::string_view tag, bool first_only) {
  std::vector<GameObject*> out;
  if (Engine* e = Engine::Current()) {
    for (GameObject* root : e->RootObjects()) {
      CollectTagged(root, tag, first_only, out);
      if (first_only && !out.empty()) break;
    }
  }
  return out;
}
}  // namespace

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto found = Tagged(tag, true);
  return found.empty() ? nullptr : found.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) { return Tagged(tag, false); }

}  // namespace engine
