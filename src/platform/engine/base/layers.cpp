/*
 * Looks up layers by name or by number with a linear scan of one constant table, so both
 * directions work from the same pairs.
 */
#include "platform/engine/base/layers.h"

#include <array>

namespace engine {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 2> kLayers{{{0, "Default"}, {5, "UI"}}};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  for (const auto& [layer, layer_name] : kLayers)
    if (layer_name == name) return layer;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  for (const auto& [index, layer_name] : kLayers)
    if (index == layer) return std::string(layer_name);
  return {};
}

}  // namespace engine
