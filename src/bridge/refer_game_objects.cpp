/*
 * Resolves scene-wired references by position or by name, and rebuilds those references from scene
 * data. A name lookup tries the map first, then resumes a linear scan that fills the map as it
 * goes, so the scan position and the map advance together. While a scene is read, ReadMonos
 * replaces the whole reference list through ReadReference, which throws engine::FieldError for an
 * entry it cannot resolve.
 */
#include "bridge/refer_game_objects.h"

#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"

namespace AppFramework {

engine::Object* ReferGameObjects::Get(int32_t index) const {
  if (index < 0 || index >= Length()) return nullptr;
  return monos[static_cast<size_t>(index)].get();
}

engine::Object* ReferGameObjects::Get(const std::string& name) {
  auto found = name2mono_map.find(name);
  // An entry whose object is gone yields null here, and the lookup falls through to the scan,
  // which only covers names not yet passed.
  if (found != name2mono_map.end())
    if (engine::Object* object = found->second.get()) return object;
  return findObject(name);
}

engine::Object* ReferGameObjects::findObject(const std::string& name) {
  int32_t i = search_index < 0 ? 0 : search_index;
  while (static_cast<size_t>(i) < names.size()) {
    const std::string n = names[static_cast<size_t>(i)];
    engine::Handle<engine::Object> object(Get(i));
    // The old entry has to go first, since emplace leaves an existing key untouched and the later
    // object would be lost.
    if (name2mono_map.erase(n) > 0) {
      engine::GameObject* owner = gameObject();
      engine::Log::Error((owner ? owner->name() : std::string()) + "的RefGameObject name-->" + n + "重复了！");
    }
    name2mono_map.emplace(n, object);
    // Advancing before the match test makes the next scan resume after the match. With names a, b,
    // c, a search for b stores position 2, and a later search for c examines only that entry.
    ++i;
    if (name == n) {
      search_index = i;
      return object.get();
    }
  }
  search_index = i;
  return nullptr;
}

void ReferGameObjects::Set(int32_t index, const std::string& name, engine::Object* object) {
  // Both lengths are tested because the lists may differ: with three monos and two names, index 2
  // changes nothing.
  if (index < 0 || index >= Length() || static_cast<size_t>(index) >= names.size()) return;
  monos[static_cast<size_t>(index)] = object;
  names[static_cast<size_t>(index)] = name;
}

namespace {

engine::Object* ReadReference(const nlohmann::json& v, engine::SceneContext& context) {
  if (v.is_null()) return nullptr;
  std::string path = engine::scene_detail::RefPath(v);
  if (path.empty()) return nullptr;
  engine::GameObject* target = context.Resolve(path);
  if (!target) throw engine::FieldError("no object at '" + path + "'");
  if (!v.contains("component")) return target;
  if (!v["component"].is_string()) throw engine::FieldError("expected the component's type name as a text");
  std::string type = v["component"].get<std::string>();
  engine::Component* component =
      target->GetComponent([&type](const engine::Component& c) { return c.TypeName() == type; });
  if (!component) throw engine::FieldError("the object at '" + path + "' has no " + type);
  return component;
}

// "monos": null, or a list whose entries are null, {"ref": "/Path"} (the object) or
// {"ref": "/Path", "component": "TypeName"} (that object's first component of the type).
void ReadMonos(const nlohmann::json& v, engine::SceneContext& context, void* storage) {
  auto& monos = *static_cast<std::vector<engine::Handle<engine::Object>>*>(storage);
  monos.clear();
  if (v.is_null()) return;
  if (!v.is_array()) throw engine::FieldError("expected an array of references");
  // Null entries are appended too, which keeps each later reference at the same position as its
  // name.
  for (const nlohmann::json& e : v) monos.emplace_back(ReadReference(e, context));
}

}  // namespace

void DescribeReferGameObjects(engine::ClassTable& table) {
  using R = ReferGameObjects;
  table.Describe<R, engine::Component>("ReferGameObjects")
      .ScriptModule("")
      .Property<&R::names, &R::names>("names", engine::kSaved)
      .Property<&R::monos, &R::monos>("monos", engine::kSaved)
      .SceneReads(&ReadMonos);
  table.Describe<RendererShadowToggle, engine::Component>("RendererShadowToggle")
      .ScriptModule("")
      .Property<&RendererShadowToggle::receiveShadows, &RendererShadowToggle::receiveShadows>(
          "receiveShadows", engine::kSaved | engine::kNoScript)
      .Property<&RendererShadowToggle::castShadows, &RendererShadowToggle::castShadows>(
          "castShadows", engine::kSaved | engine::kNoScript);
}

}  // namespace AppFramework
