/*
 * Drives location requests from a Lua script through LocationManager against a configurable
 * location service, with game time moved on by hand in fixed frames. A test sets up the service,
 * calls the script's ask(), steps the engine until an answer is stored in the Lua table, then
 * compares the message, the time and the service's start and stop counts. The service is shared by
 * the whole process, so it is reset around each test, and Configure() has to come before ask() for
 * its settings to count.
 */
#include "resources/location_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/base/log.h"
#include "platform/engine/files/location.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/resources_lua_support.h"

using AppFramework::LocationManager;
using engine::LocationService;
using engine::LocationServiceStatus;

namespace {

// A quarter of a second is exact in binary, so four frames add up to exactly one second. It also
// serves as the tolerance for answer times.
constexpr float kFrame = 0.25f;

class LocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocationService::Reset();
    lua_test::BindResourcesClasses(lua_);
    // Answers are appended rather than overwritten, so a callback that runs twice shows up in the
    // count.
    lua_.DoString(R"(
      answers = {}
      function ask(wait)
        AppFramework.LocationManager.Instanse:locationRequest(wait, function(ok, message, info)
          answers[#answers + 1] = {ok = ok, message = message, info = info}
        end)
      end
    )");
  }
  void TearDown() override { LocationService::Reset(); }

  void Configure(bool enabled, float init_seconds, bool fails) {
    LocationService::Config config;
    config.enabled_by_user = enabled;
    config.initialization_seconds = init_seconds;
    config.fails = fails;
    // The numbers are exactly representable in their types, so the script's values can be compared
    // for equality later.
    config.reading = {52.5f, 13.25f, 34.0f, 5.0f, 3.0f, 1700000000.5};
    LocationService::Current().Configure(config);
  }
  int Answers() { return static_cast<int>(*lua_.DoString("return #answers").at(0).AsNumber()); }
  // Steps frames until the first answer; returns the game time it came at, or -1.
  double GameTimeOfAnswer(double give_up_at = 30) {
    while (Answers() == 0) {
      // Gives up after 30 seconds of game time by default, so a missing answer fails the test
      // instead of looping forever; -1 matches none of the expected times.
      if (engine_.time().time > give_up_at) return -1;
      engine_.Step(kFrame);
    }
    return engine_.time().time;
  }
  std::string Message() { return *lua_.DoString("return tostring(answers[1].message)").at(0).AsString(); }
  bool Ok() { return lua_.DoString("return answers[1].ok").at(0).AsBool().value_or(false); }

  engine::Engine engine_;
  // Members are initialized in the order written, so the engine must stand before the host object
  // and the manager made from it.
  engine::GameObject* host_ = engine_.CreateGameObject("GameManager");
  LocationManager* manager_ = host_->AddComponent<LocationManager>();
  luart::LuaState lua_;
};

TEST_F(LocationManagerTest, DisabledByTheUserAnswersBeforeReturningWithoutStarting) {
  Configure(false, 0, false);
  lua_.DoString("ask(5)");
  ASSERT_EQ(Answers(), 1);
  EXPECT_FALSE(Ok());
  EXPECT_EQ(Message(), "Location disabled");
  EXPECT_EQ(LocationService::Current().startCount(), 0);
}

TEST_F(LocationManagerTest, FailedServiceAnswersAndStaysStarted) {
  Configure(true, 1, true);
  lua_.DoString("ask(5)");
  // A time above 0 rules out both an answer given during the call and the -1 for no answer.
  EXPECT_GT(GameTimeOfAnswer(), 0);
  EXPECT_FALSE(Ok());
  EXPECT_EQ(Message(), "Unable to determine device location");
  EXPECT_EQ(LocationService::Current().stopCount(), 0);
}

TEST_F(LocationManagerTest, SuccessStopsTheServiceAndHandsOverTheReading) {
  Configure(true, 1.5f, false);
  lua_.DoString("ask(5)");
  // The service is up after 1.5 seconds: the look at 1 second comes too early, so the one at 2
  // seconds finds it.
  EXPECT_NEAR(GameTimeOfAnswer(), 2.0, kFrame);  // looked at once a second
  EXPECT_TRUE(Ok());
  EXPECT_EQ(Message(), "Success");
  auto fields = lua_.DoString(R"(
    local i = answers[1].info
    return i.latitude, i.longitude, i.altitude, i.horizontalAccuracy, i.verticalAccuracy, i.timestamp
  )");
  ASSERT_EQ(fields.size(), 6u);
  const double expected[] = {52.5, 13.25, 34.0, 5.0, 3.0, 1700000000.5};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(fields[i].AsNumber().value_or(-1), expected[i]) << i;
  EXPECT_EQ(LocationService::Current().stopCount(), 1);
  EXPECT_EQ(LocationService::Current().status(), LocationServiceStatus::Stopped);
}

struct WaitCase {
  const char* name;
  const char* wait;  // as the script passes it
  float init_seconds;
  const char* message;
  double answered_at;  // game time; 0: before locationRequest returned
};

class LocationWait : public LocationManagerTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LocationWait, AnswersWhenTheWaitSays) {
  const WaitCase& c = GetParam();
  Configure(true, c.init_seconds, false);
  lua_.DoString(std::string("ask(") + c.wait + ")");
  // No frame is stepped in this branch, so the answer must have come during the call itself.
  if (c.answered_at == 0) {
    EXPECT_EQ(Answers(), 1) << "answered at once";
  } else {
    EXPECT_NEAR(GameTimeOfAnswer(), c.answered_at, kFrame);
  }
  ASSERT_EQ(Answers(), 1);
  EXPECT_EQ(Message(), c.message);
  // Eight more frames are two seconds, enough for further looks if the query were still running.
  for (int i = 0; i < 8; ++i) engine_.Step(kFrame);
  EXPECT_EQ(Answers(), 1) << "answered once";
}

// The wait is counted down in whole seconds, and running out wins over a service that is up. With
// a start of 1.5 seconds, a wait of 3 has a second left at the 2-second look and succeeds, while
// 2.9, cut to 2, has none left and times out.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationWait,
    ::testing::Values(
        // A wait of 0 times out at once, although the service is up at the first look.
        WaitCase{"WaitZero", "0", 0, "Timed out", 0},
        WaitCase{"WaitNegative", "-4", 0, "Timed out", 0},
        WaitCase{"ThreeSecondsAgainstTenSecondStart", "3", 10, "Timed out", 3},
        // Coming up during the last waited second is still a time-out.
        WaitCase{"UpDuringTheLastSecond", "3", 2.5f, "Timed out", 3},
        WaitCase{"UpInTime", "3", 1.5f, "Success", 2},
        // 2.9 is cut to 2: the same service as above, but one second less to wait.
        WaitCase{"FractionIsTruncated", "2.9", 1.5f, "Timed out", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The function is a key in a table with weak keys, so the entry disappears only when nothing else
// refers to the function. After the script ends, a handle kept by the manager would still hold it,
// and next(weak) would find it.
TEST_F(LocationManagerTest, ErroringCallbackStillReleasesTheHandle) {
  engine::LogCapture log;
  lua_.DoString(R"(
    calls = 0
    weak = setmetatable({}, {__mode = "k"})
    local f = function() calls = calls + 1 error("location boom") end
    weak[f] = true
    AppFramework.LocationManager.Instanse:locationRequest(1, f)
  )");
  for (int i = 0; i < 8; ++i) engine_.Step(kFrame);
  EXPECT_EQ(lua_.DoString("return calls").at(0).AsNumber(), 1.0);
  // The callback's error ends up in the log and does not escape from Step().
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "location boom"));
  lua_.DoString("collectgarbage() collectgarbage()");
  EXPECT_EQ(lua_.DoString("return next(weak) == nil").at(0).AsBool(), true);
}

TEST_F(LocationManagerTest, DestroyedManagerStopsItsQueries) {
  Configure(true, 10, false);
  lua_.DoString("ask(5)");
  engine::DestroyImmediate(manager_);
  EXPECT_EQ(LocationManager::Instanse(), nullptr);
  // Forty frames are 10 seconds, well past the 5-second wait, so a query that was still alive
  // would have timed out and answered.
  for (int i = 0; i < 40; ++i) engine_.Step(kFrame);
  EXPECT_EQ(Answers(), 0);
}

// The colon passes the manager as the first value, so these calls hand over two and four. Both are
// refused before the service is started.
TEST_F(LocationManagerTest, RequestTakesExactlyThreeValues) {
  EXPECT_THROW(lua_.DoString("AppFramework.LocationManager.Instanse:locationRequest(3)"), luart::LuaException);
  EXPECT_THROW(lua_.DoString("AppFramework.LocationManager.Instanse:locationRequest(3, print, 1)"),
               luart::LuaException);
  EXPECT_EQ(LocationService::Current().startCount(), 0);
}

}  // namespace
