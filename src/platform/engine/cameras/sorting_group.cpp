/*
 * Describes SortingGroup to the class table as a Component with two saved properties, each using
 * one public field for both reading and writing.
 */
#include "platform/engine/cameras/sorting_group.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {

void DescribeSortingGroup(ClassTable& table) {
  table.Describe<SortingGroup, Component>("SortingGroup")
      .Property<&SortingGroup::sortingOrder, &SortingGroup::sortingOrder>("sortingOrder", kSaved)
      .Property<&SortingGroup::sortingLayerName, &SortingGroup::sortingLayerName>("sortingLayerName", kSaved);
}

}  // namespace engine
