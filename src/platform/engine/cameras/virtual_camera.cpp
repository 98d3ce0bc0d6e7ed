/*
 * Describes VirtualCamera with two saved properties that reach into its m_Lens record through
 * small free functions, since the values lie inside a nested struct. The setters store values
 * unclamped, and the remaining lens fields get no property here.
 */
#include "platform/engine/cameras/virtual_camera.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {

namespace {
float LensSize(const VirtualCamera& c) { return c.m_Lens.OrthographicSize; }
void SetLensSize(VirtualCamera& c, float size) { c.m_Lens.OrthographicSize = size; }
float LensFieldOfView(const VirtualCamera& c) { return c.m_Lens.FieldOfView; }
void SetLensFieldOfView(VirtualCamera& c, float degrees) { c.m_Lens.FieldOfView = degrees; }
}  // namespace

void DescribeVirtualCamera(ClassTable& table) {
  table.Describe<VirtualCamera, Component>("VirtualCamera")
      .Property<&LensSize, &SetLensSize>("orthographicSize", kSaved)
      .Property<&LensFieldOfView, &SetLensFieldOfView>("fieldOfView", kSaved);
}

}  // namespace engine
