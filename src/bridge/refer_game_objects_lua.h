#pragma once
// What scripts see of ReferGameObjects (a global class, a component):
//   r:Get(name) / r:Get(index)   a text is a name, a number an index from 0; anything else
//                                raises "invalid arguments to method: ReferGameObjects.Get"
//   r:findObject(name), r:Set(index, name, object)
//   names, monos (sequence tables, copies), name2mono_map (a table by name, a copy), read-write;
//   Length (read-only)
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindReferGameObjects(luart::LuaState& state);

}  // namespace AppFramework
