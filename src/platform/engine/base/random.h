#pragma once
// The engine's shared random generator (one per process, like the common engine's Random).
//
// Seeded from std::random_device on first use; `InitState` reseeds it so tests and replays
// draw the same sequence. Thread-safe (a mutex guards the generator).
#include <cstdint>

#include "platform/engine/base/math.h"

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed);

  // A uniform integer from min up to but excluding max. Returns min when max <= min (the range
  // is empty, and min is the one value a caller can expect).
  static int Range(int min, int max);

  // A uniform float from min to max, both ends included (either may be drawn). Arguments in
  // either order; equal arguments give that value.
  static float Range(float min, float max);

  // A uniform float from 0 to 1, both ends included.
  static float value();

  // A uniform point inside (or on) the sphere of radius 1 around the origin.
  static Vector3 insideUnitSphere();
  // A uniform point inside (or on) the circle of radius 1 around the origin.
  static Vector2 insideUnitCircle();
};

}  // namespace engine
