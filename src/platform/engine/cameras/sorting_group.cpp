#include "platform/engine/cameras/sorting_group.h"

#include "platform/engine/objects/scene_reader.h"

namespace engine {

void RegisterSortingGroup(ComponentRegistry& registry) {
  registry.Register<SortingGroup>("SortingGroup")
      .Field("sortingOrder", &SortingGroup::sortingOrder)
      .Field("sortingLayerName", &SortingGroup::sortingLayerName);
}

}  // namespace engine
