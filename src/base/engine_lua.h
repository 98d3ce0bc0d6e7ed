#pragma once
// What scripts see of the engine's own classes (module "engine"), besides the value types
// Vector2, Vector3, Vector4, Quaternion and Color and the root class Object that the runtime
// registers itself:
//   Object       (static) Destroy(obj [, delay]), DestroyImmediate(obj)
//   GameObject   GameObject.New([name]), GameObject.Find(name), transform, activeSelf,
//                activeInHierarchy, tag, layer, go:SetActive(b), go:CompareTag(t),
//                go:GetComponent(typeName) (the first component whose type is named so, or nil)
//   Component    gameObject, transform, enabled, c:CompareTag(t)
//   Transform    position, localPosition, rotation, localRotation, eulerAngles,
//                localEulerAngles, localScale, parent, childCount, t:SetParent(p [, stays]),
//                t:GetChild(i), t:Find(path)
//   RectTransform anchoredPosition, sizeDelta, pivot, anchorMin, anchorMax (Vector2); the
//                number accessors are bound beside UiRectAccessors (src/ui)
//   Time         deltaTime, unscaledDeltaTime, time, unscaledTime, fixedTime, realtimeSinceStartup,
//                frameCount (read-only), timeScale, fixedDeltaTime (read-write)
//   Debug        Debug.Log(v), Debug.LogWarning(v), Debug.LogError(v): v as tostring shows it
//   Asset, TextAsset (text, bytes), Texture2D (width, height), Sprite (texture, pixelsPerUnit),
//   SpriteAtlas (tag, spriteCount, GetSprite(name)), Material, ObjectTemplate,
//   AssetBundleManifest (GetAllAssetBundles, GetAllDependencies, GetDirectDependencies)
//   Application  Application.Quit([exitCode]): ends the run after the current frame
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindEngineBasics(luart::LuaState& state);

}  // namespace AppFramework
