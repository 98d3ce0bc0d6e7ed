/*
 * Exposes ReferGameObjects to Lua in two steps on the same class: its description supplies the
 * saved fields, then explicit registrations add the lookups, the map and the length.
 */
#include "bridge/refer_game_objects_lua.h"

#include <string>

#include "bridge/bridge_classes.h"
#include "bridge/refer_game_objects.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/described.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// Each overload gets a function of its own, because the bare address of the overloaded Get would
// not say which one is meant.
engine::Object* GetByName(ReferGameObjects* r, std::string name) { return r->Get(name); }
engine::Object* GetByIndex(ReferGameObjects* r, int32_t index) { return r->Get(index); }

}  // namespace

// The class must already be described in BridgeClasses(), as the result of Find is dereferenced
// directly.
void BindReferGameObjects(luart::LuaState& state) {
  // names and monos, as its description has them (refer_game_objects.cpp); the overloads, the
  // map and the three-argument Set here.
  luart::BindDescribedClass(state, *BridgeClasses().Find<ReferGameObjects>());
  luart::Module(state, "")
      .Class<ReferGameObjects, engine::Component>("ReferGameObjects")
      .Method<&ReferGameObjects::findObject>("findObject")
      .Method<&GetByName, &GetByIndex>("Get")
      .Method<&ReferGameObjects::Set>("Set")
      .Property<&ReferGameObjects::name2mono_map, &ReferGameObjects::name2mono_map>("name2mono_map")
      .Property<&ReferGameObjects::Length>("Length");
}

}  // namespace AppFramework
