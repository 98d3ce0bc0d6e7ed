#pragma once
// SortingGroup: renderers on an object and its descendants sort together, at the group's
// sortingOrder within its sorting layer, against other renderers and groups. The stand-in
// renderer keeps hierarchy order; the values are held for the scripts and components that
// read and set them (canvases carry their own sortingOrder, canvas.h).
#include <string>

#include "platform/engine/objects/component.h"

namespace engine {

class ClassTable;

class SortingGroup final : public Component {
 public:
  std::string TypeName() const override { return "SortingGroup"; }
  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
};

// Describes "SortingGroup" (sortingOrder, sortingLayerName; saved with the scene).
void DescribeSortingGroup(ClassTable& table);

}  // namespace engine
