#pragma once
// The layer table: the names of the object layers (GameObject::layer, 0..31).
//   0 "Default"   5 "UI"
// Other layers have no name.
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  // The layer of that name (exact comparison), or -1 when no layer bears it.
  static int NameToLayer(std::string_view name);
  // The name of a layer, or "" for a layer without a name or out of range.
  static std::string LayerToName(int layer);
};

}  // namespace engine
