#pragma once
// The virtual-camera package's stand-in: a virtual camera component holding its own lens
// record. Nothing here drives a real camera; components that fit the view write the lens and
// whoever blends virtual cameras reads it.
//
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"

namespace engine {

class ClassTable;

// The lens settings of a virtual camera.
struct LensSettings {
  float FieldOfView = 60;        // vertical, degrees
  float OrthographicSize = 10;   // world units from the centre to the top edge
  float NearClipPlane = 0.1f;
  float FarClipPlane = 5000;
  float Dutch = 0;               // roll, degrees
};

class VirtualCamera : public Component {
 public:
  VirtualCamera() = default;
  std::string TypeName() const override { return "VirtualCamera"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<VirtualCamera>(*this); }

  LensSettings m_Lens;
};

// Describes "VirtualCamera": orthographicSize, fieldOfView (the lens's; saved with the scene).
void DescribeVirtualCamera(ClassTable& table);

}  // namespace engine
