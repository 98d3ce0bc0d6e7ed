#include "base/engine_lua.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/lua/luart.h"

namespace AppFramework {

namespace {

using engine::Component;
using engine::GameObject;
using engine::RectTransform;
using engine::Time;
using engine::Transform;

void DestroyObject(engine::Object* object, std::optional<float> delay) { engine::Destroy(object, delay.value_or(0)); }
void DestroyObjectImmediate(engine::Object* object) { engine::DestroyImmediate(object); }

GameObject* NewGameObject(std::optional<std::string> name) {
  return engine::CreateGameObject(name.value_or("New Game Object"));
}
GameObject* FindGameObject(std::string_view name) { return GameObject::Find(name); }
Transform* ObjectTransform(GameObject* object) { return object->transform(); }
Component* GetComponentByName(GameObject* object, std::string_view type) {
  return object->GetComponent([type](const Component& c) { return c.TypeName() == type; });
}

void SetParentKeepWorld(Transform* self, Transform* parent) { self->SetParent(parent); }

// The text tostring gives for the value at index 1 (metamethods honoured).
std::string LogText(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, 1) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(L, 1);  // a copy: tolstring would turn a number into a string in place
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      std::string text(s, n);
      lua_pop(L, 1);
      return text;
    }
    default:
      if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
      }
      return luaL_typename(L, 1);
  }
}
int DebugLog(lua_State* L) {
  engine::Log::Info(LogText(L));
  return 0;
}
int DebugLogWarning(lua_State* L) {
  engine::Log::Warning(LogText(L));
  return 0;
}
int DebugLogError(lua_State* L) {
  engine::Log::Error(LogText(L));
  return 0;
}

struct Debug {};
struct ApplicationClass {};
// A text asset's bytes reach Lua as a string of exactly those bytes.
luart::LuaByteBuffer TextAssetBytes(const engine::TextAsset& asset) { return luart::LuaByteBuffer(asset.text()); }
void QuitApplication(std::optional<int> exit_code) { engine::Application::Quit(exit_code.value_or(0)); }

}  // namespace

void BindEngineBasics(luart::LuaState& state) {
  luart::Module engine_module(state, luart::kEngineModule);
  engine_module.Class<engine::Object>("Object")
      .StaticMethod<&DestroyObject>("Destroy")
      .StaticMethod<&DestroyObjectImmediate>("DestroyImmediate");

  engine_module.Class<Component>("Component")
      .Property<&Component::gameObject>("gameObject")
      .Property<&Component::transform>("transform")
      .Property<&Component::enabled, &Component::set_enabled>("enabled")
      .Method<&Component::CompareTag>("CompareTag");

  engine_module.Class<GameObject>("GameObject")
      .StaticMethod<&NewGameObject>("New")
      .StaticMethod<&FindGameObject>("Find")
      .Property<&ObjectTransform>("transform")
      .Property<&GameObject::activeSelf>("activeSelf")
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Property<&GameObject::tag, &GameObject::set_tag>("tag")
      .Property<&GameObject::layer, &GameObject::set_layer>("layer")
      .Method<&GameObject::SetActive>("SetActive")
      .Method<&GameObject::CompareTag>("CompareTag")
      .Method<&GetComponentByName>("GetComponent");

  engine_module.Class<Transform, Component>("Transform")
      .Property<&Transform::position, &Transform::set_position>("position")
      .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
      .Property<&Transform::rotation, &Transform::set_rotation>("rotation")
      .Property<&Transform::localRotation, &Transform::set_localRotation>("localRotation")
      .Property<&Transform::eulerAngles, &Transform::set_eulerAngles>("eulerAngles")
      .Property<&Transform::localEulerAngles, &Transform::set_localEulerAngles>("localEulerAngles")
      .Property<&Transform::localScale, &Transform::set_localScale>("localScale")
      .Property<&Transform::parent, &Transform::set_parent>("parent")
      .Property<&Transform::childCount>("childCount")
      .Method<&SetParentKeepWorld, &Transform::SetParent>("SetParent")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find");

  engine_module.Class<RectTransform, Component>("RectTransform")
      .Property<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>("anchoredPosition")
      .Property<&RectTransform::sizeDelta, &RectTransform::set_sizeDelta>("sizeDelta")
      .Property<&RectTransform::pivot, &RectTransform::set_pivot>("pivot")
      .Property<&RectTransform::anchorMin, &RectTransform::set_anchorMin>("anchorMin")
      .Property<&RectTransform::anchorMax, &RectTransform::set_anchorMax>("anchorMax");

  engine_module.Class<Time>("Time")
      .StaticProperty<&Time::deltaTime>("deltaTime")
      .StaticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime")
      .StaticProperty<&Time::time>("time")
      .StaticProperty<&Time::unscaledTime>("unscaledTime")
      .StaticProperty<&Time::fixedTime>("fixedTime")
      .StaticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup")
      .StaticProperty<&Time::frameCount>("frameCount")
      .StaticProperty<&Time::timeScale, &Time::set_timeScale>("timeScale")
      .StaticProperty<&Time::fixedDeltaTime, &Time::set_fixedDeltaTime>("fixedDeltaTime");

  engine_module.Class<Debug>("Debug")
      .RawStaticMethod<&DebugLog>("Log")
      .RawStaticMethod<&DebugLogWarning>("LogWarning")
      .RawStaticMethod<&DebugLogError>("LogError");

  // Assets that bundles hand out.
  engine_module.Class<engine::Asset>("Asset");
  engine_module.Class<engine::TextAsset, engine::Asset>("TextAsset")
      .Property<&engine::TextAsset::text>("text")
      .Property<&TextAssetBytes>("bytes");
  engine_module.Class<engine::Texture2D, engine::Asset>("Texture2D")
      .Property<&engine::Texture2D::width>("width")
      .Property<&engine::Texture2D::height>("height");
  engine_module.Class<engine::Sprite, engine::Asset>("Sprite")
      .Property<&engine::Sprite::texture>("texture")
      .Property<&engine::Sprite::pixelsPerUnit>("pixelsPerUnit");
  engine_module.Class<engine::SpriteAtlas, engine::Asset>("SpriteAtlas")
      .Property<&engine::SpriteAtlas::tag>("tag")
      .Property<&engine::SpriteAtlas::spriteCount>("spriteCount")
      .Method<&engine::SpriteAtlas::GetSprite>("GetSprite");
  engine_module.Class<engine::Material, engine::Asset>("Material");
  engine_module.Class<engine::ObjectTemplate, engine::Asset>("ObjectTemplate");
  engine_module.Class<engine::AssetBundleManifest, engine::Asset>("AssetBundleManifest")
      .Method<&engine::AssetBundleManifest::GetAllAssetBundles>("GetAllAssetBundles")
      .Method<&engine::AssetBundleManifest::GetAllDependencies>("GetAllDependencies")
      .Method<&engine::AssetBundleManifest::GetDirectDependencies>("GetDirectDependencies");

  // Application.Quit([exitCode]): ends the run after the current frame.
  engine_module.Class<ApplicationClass>("Application").StaticMethod<&QuitApplication>("Quit");
}

}  // namespace AppFramework
