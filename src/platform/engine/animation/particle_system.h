#pragma once
// Particle systems: ParticleSystem holds the settings the game's scripts read and switch (its
// start lifetime and its emission switch); the stand-in simulates no particles. Its scene
// fields are registered with the animations' (animation.h).
//
// Main thread only.
#include <string>

#include "platform/engine/objects/component.h"

namespace engine {

// How a curve value is given; scripts read its constant whatever the mode.
enum class ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

struct MinMaxCurve {
  ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
  float constant = 5;
  float constantMin = 0;
  float constantMax = 5;
};

class ParticleSystem final : public Component {
 public:
  std::string TypeName() const override { return "ParticleSystem"; }
  struct MainModule {
    MinMaxCurve startLifetime;
    float duration = 5;
    bool loop = true;
  } main;
  struct EmissionModule {
    bool enabled = true;
  } emission;
};

}  // namespace engine
