/*
 * Checks that the static Screen settings start from known defaults, take valid values and keep the
 * earlier ones when a new value is refused and logged as an error. The fixture restores the
 * defaults after each test, because the settings outlive it.
 */
#include "platform/engine/files/screen.h"

#include <gtest/gtest.h>

#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"

namespace engine {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  ~ScreenTest() override { Screen::ResetToDefaults(); }
  LogCapture log;
};

TEST_F(ScreenTest, StartsAsAPortraitPhoneThatFollowsTheSystemSleepSetting) {
  Screen::ResetToDefaults();
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
  EXPECT_GT(Screen::dpi(), 0);
}

TEST_F(ScreenTest, SleepTimeoutTakesNeverSleepSecondsAndRefusesOtherNegatives) {
  EXPECT_EQ(SleepTimeout::NeverSleep, -1);
  Screen::set_sleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), -1);
  Screen::set_sleepTimeout(30);
  EXPECT_EQ(Screen::sleepTimeout(), 30);
  // The refused value leaves the 30 set before it and does not bring back the default.
  Screen::set_sleepTimeout(-7);
  EXPECT_EQ(Screen::sleepTimeout(), 30);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "-7"));
}

TEST_F(ScreenTest, ResolutionOutsideTheImageLimitsIsRefusedWhole) {
  Screen::SetResolution(64, 32);
  EXPECT_EQ(Screen::width(), 64);
  EXPECT_EQ(Screen::height(), 32);
  struct Case {
    int width, height;
  };
  // In the last case each side is at its own limit, so it is the image area that is too large.
  for (Case c : {Case{0, 10}, Case{10, -1}, Case{kMaxImageSide + 1, 10}, Case{kMaxImageSide, kMaxImageSide}}) {
    // Clearing here makes the count below cover this size alone.
    log.Clear();
    Screen::SetResolution(c.width, c.height);
    EXPECT_EQ(Screen::width(), 64) << c.width << "x" << c.height;
    EXPECT_EQ(Screen::height(), 32) << c.width << "x" << c.height;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace engine
