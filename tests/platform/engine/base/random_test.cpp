// The shared random source: seeding and the points inside the unit sphere and circle.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/base/random.h"

namespace {

using engine::Random;

TEST(Random, SeedRepeatsTheSequence) {
  Random::InitState(42);
  std::vector<float> first;
  for (int i = 0; i < 8; ++i) first.push_back(Random::insideUnitSphere().x + Random::value());
  Random::InitState(42);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::insideUnitSphere().x + Random::value(), first[i]);
}

TEST(Random, InsideUnitSphereAndCircleStayInsideAndFillTheBall) {
  Random::InitState(7);
  int outer_shell = 0;
  double sum[3] = {0, 0, 0};
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    engine::Vector3 p = Random::insideUnitSphere();
    ASSERT_LE(p.sqrMagnitude(), 1.0f);
    if (p.magnitude() > 0.5f) ++outer_shell;
    sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    engine::Vector2 c = Random::insideUnitCircle();
    ASSERT_LE(c.sqrMagnitude(), 1.0f);
  }
  // Uniform in volume: 7/8 of the points lie beyond radius 0.5; the mean is the centre.
  EXPECT_NEAR(outer_shell / static_cast<double>(n), 0.875, 0.01);
  for (double s : sum) EXPECT_NEAR(s / n, 0.0, 0.02);
}

}  // namespace
