#pragma once
// Registers SceneObjectExtensions (scene_object_extensions.h) as methods of engine.GameObject.
// Arguments are checked by the binding layer: a wrong number or kind of arguments, or a
// destroyed object, raises the runtime's "invalid arguments to method: engine.GameObject.<name>"
// (or its nil-index error), and nothing changes.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindSceneObjectExtensions(luart::LuaState& state);

}  // namespace AppFramework
