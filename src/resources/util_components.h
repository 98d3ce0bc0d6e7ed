#pragma once
// Util's two generic component helpers for native code (scripts do not see them).
//
//   Add<T>(object)        destroys every component of type T on the object, then adds a fresh
//                         T and returns it. The destroyed ones go at the end of the frame, as
//                         every engine destruction does, so until then GetComponent<T> may
//                         still find an old one: use the returned component.
//                         A null scene object gives nullptr; the transform form needs a
//                         transform (null throws).
//   Get<T>(object, path)  the component T of the child at `path` below the object, or
//                         nullptr. The scene-object and transform forms give nullptr for a
//                         null object, a missing child or a child without T; the form for any
//                         other component requires the child to exist (throws otherwise).
// Errors are std::runtime_error, like the rest of Util.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "resources/util.h"

namespace AppFramework {

template <class T>
T* Util::Add(engine::GameObject* object) {
  if (!object) return nullptr;
  for (T* old : object->GetComponents<T>()) engine::Destroy(old);
  return object->AddComponent<T>();
}

template <class T>
T* Util::Add(engine::Transform* transform) {
  if (!transform) throw std::runtime_error("Util.Add: the transform is nothing");
  return Add<T>(transform->gameObject());
}

template <class T>
T* Util::Get(engine::GameObject* object, std::string_view path) {
  if (!object) return nullptr;
  return Get<T>(object->transform(), path);
}

template <class T>
T* Util::Get(engine::Transform* transform, std::string_view path) {
  if (!transform) return nullptr;
  engine::Transform* child = transform->Find(path);
  return child ? child->GetComponent<T>() : nullptr;
}

template <class T>
T* Util::Get(engine::Component* component, std::string_view path) {
  if (!component) throw std::runtime_error("Util.Get: the component is nothing");
  engine::Transform* child = component->transform()->Find(path);
  if (!child) {
    throw std::runtime_error("Util.Get: no child \"" + std::string(path) + "\" below \"" +
                             component->gameObject()->name() + "\"");
  }
  return child->GetComponent<T>();
}

}  // namespace AppFramework
