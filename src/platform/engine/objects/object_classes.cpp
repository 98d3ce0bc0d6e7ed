// The descriptions of the objects room's classes (class_description.h).
#include "platform/engine/objects/object_classes.h"

#include <string>
#include <string_view>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_manager.h"
#include "platform/engine/objects/time.h"
#include "platform/engine/objects/transform.h"

namespace engine {
namespace {

// A free function taking the object first serves the table as a getter, just as a member function
// does.
Transform* ObjectTransform(const GameObject& object) { return object.transform(); }
GameObject* FindGameObject(std::string_view name) { return GameObject::Find(name); }
// The first component whose type is named so (TypeName), or null.
Component* ComponentNamed(const GameObject& object, std::string_view type) {
  // The name must match exactly what the component reports, so asking for a base class name finds
  // a derived component only if that component reports the base name.
  return object.GetComponent([type](const Component& c) { return c.TypeName() == type; });
}
// The cast gives null for an object that is not a GameObject, such as a component, and
// DontDestroyOnLoad returns at once on null. Passing a component therefore keeps nothing and logs
// nothing.
void KeepOnLoad(Object* object) { SceneManager::DontDestroyOnLoad(dynamic_cast<GameObject*>(object)); }

}  // namespace

// Builds each class's description by chaining calls on the table. The strings are the names that
// scripts and scene files use, so renaming one breaks them even though the C++ still compiles.
void DescribeObjectClasses(ClassTable& table) {
  // Extends the entry for Object instead of describing it anew, because this function adds just
  // this one static method to it.
  table.Extend<Object>().StaticMethod<&KeepOnLoad>("DontDestroyOnLoad");

  // A property listed with a getter alone has no setter, so AddDescribedFields does not offer it
  // as a scene field.
  table.Describe<GameObject>("GameObject")
      .Property<&ObjectTransform>("transform")
      .Property<&GameObject::activeSelf>("activeSelf")  // SetActive is a method, not a setter
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Property<&GameObject::tag, &GameObject::set_tag>("tag")
      .Property<&GameObject::layer, &GameObject::set_layer>("layer")
      .StaticMethod<&FindGameObject>("Find")
      .Method<&GameObject::SetActive>("SetActive")
      .Method<&GameObject::CompareTag>("CompareTag")
      .Method<&ComponentNamed>("GetComponent");

  // Classes that name Component as their base, as Transform does below, take over these members
  // when AddDescribedFields walks the base chain.
  table.Describe<Component>("Component")
      .Property<&Component::gameObject>("gameObject")
      .Property<&Component::transform>("transform")
      .Property<&Component::enabled, &Component::set_enabled>("enabled")
      .Property<&Component::isActiveAndEnabled>("isActiveAndEnabled", kNoScript)
      .Method<&Component::CompareTag>("CompareTag");

  // Rotation is offered both as a quaternion and as Euler angles. A scene field for the first
  // takes four numbers.
  table.Describe<Transform, Component>("Transform")
      .Property<&Transform::position, &Transform::set_position>("position")
      .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
      .Property<&Transform::rotation, &Transform::set_rotation>("rotation")
      .Property<&Transform::localRotation, &Transform::set_localRotation>("localRotation")
      .Property<&Transform::eulerAngles, &Transform::set_eulerAngles>("eulerAngles")
      .Property<&Transform::localEulerAngles, &Transform::set_localEulerAngles>("localEulerAngles")
      .Property<&Transform::localScale, &Transform::set_localScale>("localScale")
      .Property<&Transform::lossyScale>("lossyScale", kNoScript)
      .Property<&Transform::parent, &Transform::set_parent>("parent")
      .Property<&Transform::childCount>("childCount")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find");

  // These are all static, so they are reached without an object, and AddDescribedFields would pass
  // over them as scene fields.
  table.Describe<Time>("Time")
      .StaticProperty<&Time::deltaTime>("deltaTime")
      .StaticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime")
      .StaticProperty<&Time::time>("time")
      .StaticProperty<&Time::unscaledTime>("unscaledTime")
      .StaticProperty<&Time::fixedTime>("fixedTime")
      .StaticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup")
      .StaticProperty<&Time::frameCount>("frameCount")
      .StaticProperty<&Time::timeScale, &Time::set_timeScale>("timeScale")
      .StaticProperty<&Time::fixedDeltaTime, &Time::set_fixedDeltaTime>("fixedDeltaTime");
}

}  // namespace engine
