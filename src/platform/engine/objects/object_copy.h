#pragma once
// Copies of scene objects: a whole subtree made again, as the engine's Instantiate does.
//
// The copy has the original's name followed by "(Clone)" (its children keep their names),
// the same tag, layer and active flags, the same local position, rotation and scale on
// every object below the top one, the components whose class supports copying
// (Component::Clone, component.h) in the same order, and copies of all children in sibling
// order. Components that cannot be copied are left out, with one warning line per copy.
//
// Placement of the top object:
//   Instantiate(original)                   at the scene root, at the original's world
//                                           position and rotation, with its local scale;
//   Instantiate(original, parent)           under `parent` (last child) with the original's
//                                           local values;
//   Instantiate(original, parent, true)     under `parent` keeping the original's world
//                                           position and rotation.
// The whole copy is built inactive and activated at the end, so every copied component wakes
// (Awake, OnEnable) with the complete subtree and its fields already in place, parents before
// children. A destroyed or missing original gives nullptr and an error line; so does a parent
// being destroyed.
//
// Main thread only.
#include "platform/engine/objects/game_object.h"

namespace engine {

GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr,
                        bool instantiate_in_world_space = false);

}  // namespace engine
