/*
 * Rebuilds an object and its subtree from the public state of the original. The top object is
 * created and placed first, then its components and children are copied recursively while it is
 * switched off. Switching it on comes last, so copied components wake with the whole subtree
 * around them.
 */
#include "platform/engine/objects/object_copy.h"

#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace engine {
namespace {

// Copies `from`'s components (after the Transform) and children onto `to`, which is inactive
// in the hierarchy, so nothing wakes yet.
void CopyContents(const GameObject& from, GameObject& to, std::vector<std::string>& left_out) {
  for (Component* c : from.components()) {
    // CreateGameObject has already given the new object its own Transform, whose values the caller
    // sets.
    if (c == from.transform()) continue;
    std::unique_ptr<Component> copy = c->Clone();
    // A null clone means that the class does not support copying. Its name is collected for the
    // one warning at the end, and the rest of the copy goes on.
    if (!copy) {
      left_out.push_back(c->TypeName());
      continue;
    }
    to.AddComponent(std::move(copy));
  }
  for (Transform* child : from.transform()->children()) {
    const GameObject& original = *child->gameObject();
    GameObject* made = CreateGameObject(original.name(), &to);
    // The child takes its own flag at once, yet stays inactive in the hierarchy because the top
    // copy is still off.
    made->SetActive(original.activeSelf());
    made->set_tag(original.tag());
    made->set_layer(original.layer());
    Transform* t = made->transform();
    t->set_localPosition(child->localPosition());
    t->set_localRotation(child->localRotation());
    t->set_localScale(child->localScale());
    CopyContents(original, *made, left_out);
  }
}

}  // namespace

GameObject* Instantiate(const GameObject* original, GameObject* parent, bool instantiate_in_world_space) {
  if (!original || !original->control()->object) {
    Log::Error("Instantiate: the object to copy is missing or destroyed");
    return nullptr;
  }
  // An object already marked for destruction is refused too, since the copy would go down with it.
  if (parent && (!parent->control()->object || parent->destroyPending())) {
    Log::Error("Instantiate: the parent for the copy of '" + original->name() + "' is destroyed");
    return nullptr;
  }
  Engine* engine = original->engine();
  GameObject* copy = engine->CreateGameObject(original->name() + "(Clone)");
  copy->SetActive(false);  // nothing has woken yet: it only has its Transform
  copy->set_tag(original->tag());
  copy->set_layer(original->layer());
  const Transform* from = original->transform();
  Transform* t = copy->transform();
  t->set_localScale(from->localScale());
  // Under a parent the local values are reused, so the copy sits relative to the parent as the
  // original sits relative to its own.
  if (parent && !instantiate_in_world_space) {
    t->SetParent(parent->transform(), false);
    t->set_localPosition(from->localPosition());
    t->set_localRotation(from->localRotation());
  } else {
    // The parent is set before the world position and rotation, because the local values that give
    // them depend on it.
    t->SetParent(parent ? parent->transform() : nullptr, false);
    t->set_position(from->position());
    t->set_rotation(from->rotation());
  }
  std::vector<std::string> left_out;
  CopyContents(*original, *copy, left_out);
  if (!left_out.empty()) {
    std::string names;
    for (const auto& n : left_out) names += (names.empty() ? "" : ", ") + n;
    Log::Warning("Instantiate: components that cannot be copied were left out of the copy of '" +
                 original->name() + "': " + names);
  }
  // Must stay last: this is what wakes the copy, and an original that is itself inactive gives a
  // copy that stays asleep.
  copy->SetActive(original->activeSelf());
  return copy;
}

}  // namespace engine
