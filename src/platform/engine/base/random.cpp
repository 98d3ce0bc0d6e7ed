#include "platform/engine/base/random.h"

#include <mutex>
#include <random>

namespace engine {
namespace {

struct Generator {
  std::mutex mutex;
  std::mt19937 engine{std::random_device{}()};
};

Generator& generator() {
  static Generator g;
  return g;
}

// 2^24 + 1 evenly spaced steps from 0 to 1, both included: every step is exact in a float.
constexpr uint32_t kFloatSteps = 1u << 24;

}  // namespace

void Random::InitState(uint32_t seed) {
  std::lock_guard lock(generator().mutex);
  generator().engine.seed(seed);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::lock_guard lock(generator().mutex);
  // 64-bit bounds: max - min can exceed the int range.
  std::uniform_int_distribution<int64_t> dist(min, static_cast<int64_t>(max) - 1);
  return static_cast<int>(dist(generator().engine));
}

float Random::value() {
  std::lock_guard lock(generator().mutex);
  std::uniform_int_distribution<uint32_t> dist(0, kFloatSteps);
  return static_cast<float>(dist(generator().engine)) / static_cast<float>(kFloatSteps);
}

float Random::Range(float min, float max) {
  if (min > max) std::swap(min, max);
  double t = value();
  double r = static_cast<double>(min) + (static_cast<double>(max) - min) * t;
  // Rounding to float can step just past an end; keep the result inside [min, max].
  float f = static_cast<float>(r);
  return f < min ? min : (f > max ? max : f);
}

// Rejection sampling from the enclosing cube (square): uniform in the ball, and each draw is
// accepted with probability pi/6 (pi/4), so the loop ends after a couple of draws.
Vector3 Random::insideUnitSphere() {
  while (true) {
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  while (true) {
    Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

}  // namespace engine
