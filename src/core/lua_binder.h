#pragma once
// The project's binder and the component that creates it.
//
// MyLuaBinder registers every class scripts can reach into a Lua state: its Bind calls one
// Bind* function per class (or group of classes), each living beside its class in a *_lua
// file. NewLuaBinder is placed on an object of the first scene; when it wakes it creates a
// MyLuaBinder, which becomes the runtime's current binder (the newest wins, luart::LuaBinder),
// and LuaManager asks the current binder to bind its state when it wakes. The binder lives
// for the rest of the process; a second NewLuaBinder replaces it by an equivalent one, and
// states bound before are not affected.
//
// BindEngineBasics registers the engine classes that scripts use directly (module "engine",
// besides the value types Vector2, Vector3, Vector4, Quaternion and Color and the root class
// Object that the runtime registers itself):
//   Object       (static) Destroy(obj [, delay]), DestroyImmediate(obj)
//   GameObject   GameObject.New([name]), GameObject.Find(name), transform, activeSelf,
//                activeInHierarchy, tag, layer, go:SetActive(b), go:CompareTag(t),
//                go:GetComponent(typeName) (the first component whose type is named so, or nil)
//   Component    gameObject, transform, enabled, c:CompareTag(t)
//   Transform    position, localPosition, rotation, localRotation, eulerAngles,
//                localEulerAngles, localScale, parent, childCount, t:SetParent(p [, stays]),
//                t:GetChild(i), t:Find(path)
//   RectTransform anchoredPosition, sizeDelta, pivot, anchorMin, anchorMax (Vector2) and the
//                number accessors of UiRectAccessors (ui_rect_accessors.h)
//   Time         deltaTime, unscaledDeltaTime, time, unscaledTime, fixedTime, realtimeSinceStartup,
//                frameCount (read-only), timeScale, fixedDeltaTime (read-write)
//   Debug        Debug.Log(v), Debug.LogWarning(v), Debug.LogError(v): v as tostring shows it
#include "platform/engine/component.h"
#include "platform/lua/binder.h"

namespace luart {
class LuaState;
}

namespace AppFramework {

class MyLuaBinder : public luart::LuaBinder {
 public:
  void Bind(luart::LuaState& state) override;
};

void BindEngineBasics(luart::LuaState& state);

class NewLuaBinder : public engine::Component {
 public:
  // The binder the newest NewLuaBinder created, or null before any woke.
  static MyLuaBinder* binder();

 protected:
  void Awake() override;
};

}  // namespace AppFramework
