#pragma once
// The classes scripts see of src/scene and the folders below it, in the binder's order
// (src/core/lua_binder.cpp), for the scene tests that run scripts.
#include "resources/resources_lua_support.h"
#include "scene/collect_effects_lua.h"
#include "scene/level_components_lua.h"
#include "scene/transform_extensions_lua.h"

namespace lua_test {

inline void BindSceneClasses(luart::LuaState& state) {
  BindResourcesClasses(state);
  AppFramework::BindTransformExtensions(state);
  AppFramework::BindCollectEffects(state);
  AppFramework::BindLevelComponents(state);
}

}  // namespace lua_test
