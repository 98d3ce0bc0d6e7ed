/*
 * Drives the location service with engine frames and checks its status and last reading. A test
 * configures the service with a user permission, an initialisation time, a failure flag and a
 * reading, calls Start, and then steps engine_, whose game time carries the service from
 * Initializing to Running or Failed. The parameterised cases list the expected status frame by
 * frame, and the other tests cover a halted time scale, stopping, restarting and resetting.
 */
#include "platform/engine/files/location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"

using engine::LocationInfo;
using engine::LocationService;
using engine::LocationServiceStatus;

namespace {

using S = LocationServiceStatus;

// The service is reached through a static accessor and would carry its state from one test into
// the next, so it is reset on both sides of each test.
class LocationTest : public ::testing::Test {
 protected:
  void SetUp() override { LocationService::Reset(); }
  void TearDown() override { LocationService::Reset(); }

  static LocationService& service() { return LocationService::Current(); }

  const LocationInfo reading_{31.23f, 121.47f, 4.5f, 10.0f, 3.0f, 1700000000.25};
  engine::Engine engine_;
};

struct StatusCase {
  const char* name;
  bool enabled;
  float initialization_seconds;
  bool fails;
  // Status right after Start, then after each frame of one game second.
  std::vector<S> statuses;
};

class LocationStatus : public LocationTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LocationStatus, FollowsGameTimeFromStart) {
  const StatusCase& c = GetParam();
  service().Configure({c.enabled, c.initialization_seconds, c.fails, reading_});
  engine_.Step(0.5f);  // Start at a time other than 0
  EXPECT_EQ(service().status(), S::Stopped);
  EXPECT_EQ(service().isEnabledByUser(), c.enabled);
  service().Start();
  // The first status is taken before any step, so a case with four statuses runs three one-second
  // frames.
  std::vector<S> seen{service().status()};
  for (size_t i = 1; i < c.statuses.size(); ++i) {
    engine_.Step(1.0f);
    seen.push_back(service().status());
  }
  EXPECT_EQ(seen, c.statuses);
  const bool ran = c.statuses.back() == S::Running;
  // A reading is available once the service runs. A failed start leaves lastData at its default
  // value.
  EXPECT_EQ(service().lastData(), ran ? reading_ : LocationInfo{});
}

// With three seconds to wait, the frames at one and two seconds still show Initializing and the
// third shows Running. A user who disabled the service gets Failed straight from Start, without
// the wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationStatus,
    ::testing::Values(StatusCase{"AtOnce", true, 0, false, {S::Running}},
                      StatusCase{"AfterThreeSeconds", true, 3, false,
                                 {S::Initializing, S::Initializing, S::Initializing, S::Running}},
                      StatusCase{"FailsAfterTwoSeconds", true, 2, true,
                                 {S::Initializing, S::Initializing, S::Failed, S::Failed}},
                      StatusCase{"DisabledByUser", false, 3, false, {S::Failed, S::Failed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocationTest, InitialisationStandsStillAtTimeScaleZero) {
  service().Configure({true, 2, false, reading_});
  service().Start();
  engine_.set_timeScale(0);
  // Ten frames at scale 0 add no game time, so the full two seconds are still to wait when the
  // scale returns to 1.
  engine_.Run(10, 1.0f);
  EXPECT_EQ(service().status(), S::Initializing);
  engine_.set_timeScale(1);
  engine_.Run(2, 1.0f);
  EXPECT_EQ(service().status(), S::Running);
}

TEST_F(LocationTest, StopKeepsTheLastReadingAndStartRunsAgain) {
  service().Configure({true, 1, false, reading_});
  service().Start();
  engine_.Step(1.0f);
  ASSERT_EQ(service().status(), S::Running);
  service().Start();  // already running: nothing changes
  EXPECT_EQ(service().status(), S::Running);
  service().Stop();
  EXPECT_EQ(service().status(), S::Stopped);
  EXPECT_EQ(service().lastData(), reading_);
  service().Start();
  EXPECT_EQ(service().status(), S::Initializing);
  engine_.Step(1.0f);
  EXPECT_EQ(service().status(), S::Running);
  // The Start made while the service was already running is counted too, though it changed
  // nothing.
  EXPECT_EQ(service().startCount(), 3);
  EXPECT_EQ(service().stopCount(), 1);

  // Unlike Stop, Reset also drops the last reading.
  LocationService::Reset();
  EXPECT_EQ(service().status(), S::Stopped);
  EXPECT_EQ(service().lastData(), LocationInfo{});
  EXPECT_TRUE(service().isEnabledByUser());
}

}  // namespace
