#pragma once
// Device input that is not a pointer: the acceleration sensor. The stand-in has no sensor; the
// runner and tests set the value the game reads. Pointer input goes through the UI event
// system (event_system.h). Main thread only.
#include "platform/engine/base/math.h"

namespace engine {

class Input {
 public:
  // The device's current acceleration in units of g, as the sensor reports it: (0, 0, -1) for
  // a phone lying flat, face up (the default).
  static Vector3 acceleration();
  static void set_acceleration(Vector3 value);
};

class ClassTable;
// Describes the static "Input" (acceleration, read-only for scripts).
void DescribeInput(ClassTable& table);

}  // namespace engine
