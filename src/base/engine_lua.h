#pragma once
// What scripts see of the engine's own classes (module "engine"), besides the value types
// Vector2, Vector3, Vector4, Quaternion and Color that the runtime registers itself.
//
// BindEngineBasics binds every class and enumeration of the class table whose module is
// "engine" (platform/engine/objects/class_description.h, filled by EngineClasses()): each
// class's properties and methods are said beside the class, in its Describe function (for
// example GameObject, Component, Transform and Time in objects/object_classes.cpp, Camera in
// cameras/camera.cpp, the UI classes in ui/ui.cpp, the physics records in physics/). It adds
// by hand only what a description cannot say:
//   Object       (static) Destroy(obj [, delay]), DestroyImmediate(obj)
//   GameObject   GameObject.New([name])
//   Transform    t:SetParent(p [, worldPositionStays])
//   Debug        Debug.Log(v), Debug.LogWarning(v), Debug.LogError(v): v as tostring shows it
//   Application  Application.Quit([exitCode]): ends the run after the current frame
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindEngineBasics(luart::LuaState& state);

}  // namespace AppFramework
