#include "bridge/refer_game_objects.h"

#include "platform/engine/base/log.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"

namespace AppFramework {

engine::Object* ReferGameObjects::Get(int32_t index) const {
  if (index < 0 || index >= Length()) return nullptr;
  return monos[static_cast<size_t>(index)].get();
}

engine::Object* ReferGameObjects::Get(const std::string& name) {
  auto found = name2mono_map.find(name);
  if (found != name2mono_map.end())
    if (engine::Object* object = found->second.get()) return object;
  return findObject(name);
}

engine::Object* ReferGameObjects::findObject(const std::string& name) {
  int32_t i = search_index < 0 ? 0 : search_index;
  while (static_cast<size_t>(i) < names.size()) {
    const std::string n = names[static_cast<size_t>(i)];
    engine::Handle<engine::Object> object(Get(i));
    if (name2mono_map.erase(n) > 0) {
      engine::GameObject* owner = gameObject();
      engine::Log::Error((owner ? owner->name() : std::string()) + "的RefGameObject name-->" + n + "重复了！");
    }
    name2mono_map.emplace(n, object);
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

}  // namespace

void RegisterReferGameObjects(engine::ComponentRegistry& registry) {
  registry.Register<ReferGameObjects>("ReferGameObjects")
      .Field("names", &ReferGameObjects::names)
      .Setter("monos", [](ReferGameObjects& refer, const nlohmann::json& v, engine::SceneContext& context) {
        if (!v.is_array()) throw engine::FieldError("expected an array of references");
        std::vector<engine::Handle<engine::Object>> monos;
        for (const nlohmann::json& e : v) monos.emplace_back(ReadReference(e, context));
        refer.monos = std::move(monos);
      });
  registry.Register<RendererShadowToggle>("RendererShadowToggle")
      .Field("receiveShadows", &RendererShadowToggle::receiveShadows)
      .Field("castShadows", &RendererShadowToggle::castShadows);
}

}  // namespace AppFramework
