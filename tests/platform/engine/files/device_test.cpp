/*
 * Checks the device object that supplies platform flags, folder paths, reachability, recorded
 * service calls and saved settings, and then the ranges and seeding of Random. The factories
 * derive the folders from a given root. The current device is process-wide state, so the test that
 * changes it puts the earlier one back. Settings are tested by destroying a device and making
 * another on the same root.
 */
#include "platform/engine/files/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <stdexcept>

#include "platform/engine/base/random.h"
#include "platform/engine/files/settings.h"

namespace fs = std::filesystem;
using engine::Device;
using engine::NetworkReachability;
using engine::RuntimePlatform;

namespace {

fs::path TestRoot() {
  // The test name and the process id together give each test its own root, so saved settings
  // cannot leak between tests or parallel runs.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::temp_directory_path() / ("gh-device-" + std::to_string(::getpid()) + "-" + info->name());
}

TEST(Device, FactoriesPlaceEveryFolderUnderTheRoot) {
  const fs::path root = "/tmp/dev-root";
  // The trailing slash must be dropped: as paths, "/tmp/dev-root/" and "/tmp/dev-root" compare
  // unequal, and root() is checked against the latter.
  auto phone = Device::MakeAndroidPhone(root.string() + "/", "com.x.game");
  EXPECT_EQ(phone->platform(), RuntimePlatform::AndroidPlayer);
  EXPECT_TRUE(phone->isMobilePlatform());
  EXPECT_FALSE(phone->isConsolePlatform());
  EXPECT_EQ(phone->root(), root);
  EXPECT_EQ(phone->persistentDataPath(), "/tmp/dev-root/data/data/com.x.game/files");
  EXPECT_EQ(phone->dataPath(), "/tmp/dev-root/data/app/com.x.game/base.apk");

  auto editor = Device::MakeOSXEditor(root);
  EXPECT_EQ(editor->platform(), RuntimePlatform::OSXEditor);
  EXPECT_FALSE(editor->isMobilePlatform());
  EXPECT_EQ(editor->dataPath(), "/tmp/dev-root/Users/dev/proj/Assets");

  for (auto platform : {RuntimePlatform::AndroidPlayer, RuntimePlatform::IPhonePlayer,
                        RuntimePlatform::OSXEditor, RuntimePlatform::WindowsPlayer,
                        RuntimePlatform::LinuxPlayer}) {
    SCOPED_TRACE(engine::RuntimePlatformName(platform));
    // A relative root has to come back absolute, and the folders below are compared with that
    // absolute form.
    auto d = Device::Make("relative/root", platform);
    const std::string r = d->root().string() + "/";
    EXPECT_TRUE(d->root().is_absolute());
    for (const std::string& folder : {d->persistentDataPath(), d->dataPath(), d->settingsFolder().string()}) {
      // Searching backwards from position 0 can match just at the start, so this is a prefix test.
      // The slash at the end of r keeps a sibling folder with a longer name from passing.
      EXPECT_EQ(folder.rfind(r, 0), 0u) << folder;
      EXPECT_NE(folder.back(), '/');
    }
    EXPECT_EQ(d->isMobilePlatform(),
              platform == RuntimePlatform::AndroidPlayer || platform == RuntimePlatform::IPhonePlayer);
  }
}

TEST(Device, CurrentFailsClearlyUntilInstalledAndScopesRestore) {
  // SetCurrent hands back the device it replaces, which is kept here to be reinstalled at the end.
  auto before = Device::SetCurrent(nullptr);
  EXPECT_FALSE(Device::HasCurrent());
  EXPECT_THROW(Device::Current(), std::logic_error);
  auto a = Device::MakeAndroidPhone("/tmp/a");
  {
    Device::Scope scope_a(a);
    EXPECT_EQ(&Device::Current(), a.get());
    {
      // Nothing in the test holds this device, so installing it must also keep it alive for the
      // block.
      Device::Scope scope_b(Device::MakeOSXEditor("/tmp/b"));
      EXPECT_EQ(Device::Current().platform(), RuntimePlatform::OSXEditor);
    }
    // The end of the inner scope brings back a rather than leaving no device installed.
    EXPECT_EQ(&Device::Current(), a.get());
  }
  EXPECT_FALSE(Device::HasCurrent());
  Device::SetCurrent(before);
}

TEST(Device, RecordsServiceCallsAndReportsReachability) {
  auto d = Device::MakeAndroidPhone("/tmp/r");
  EXPECT_EQ(d->internetReachability(), NetworkReachability::ViaLocalAreaNetwork);
  d->set_internetReachability(NetworkReachability::ViaCarrierDataNetwork);
  EXPECT_EQ(d->internetReachability(), NetworkReachability::ViaCarrierDataNetwork);

  d->Vibrate();
  d->Vibrate();
  EXPECT_EQ(d->vibrationCount(), 2);

  EXPECT_TRUE(d->PlayFullScreenMovie("intro.mp4"));
  // Sets what later movie calls return. The call before it succeeded without any setup, and the
  // failed one below is still recorded.
  d->set_movie_result(false);
  EXPECT_FALSE(d->PlayFullScreenMovie("outro.mp4", engine::Color{0, 0, 0, 1}));
  auto movies = d->movieCalls();
  ASSERT_EQ(movies.size(), 2u);
  EXPECT_EQ(movies[0].path, "intro.mp4");
  EXPECT_FALSE(movies[0].background.has_value());
  // An assertion that stops the test, because the next line reads the optional's value.
  ASSERT_TRUE(movies[1].background.has_value());
  EXPECT_EQ(movies[1].background->a, 1.0f);

  d->UnloadUnusedAssets();
  EXPECT_EQ(d->unloadUnusedAssetsCount(), 1);
}

TEST(Device, SettingsSurviveARestartOfTheDevice) {
  const fs::path root = TestRoot();
  fs::remove_all(root);
  {
    auto d = Device::MakeAndroidPhone(root);
    // No explicit save follows, so the value reaches the second device just through the
    // destruction of d.
    d->settings().SetInt("main_version", 3);
  }  // the device goes away with the engine; its unsaved change is saved
  auto again = Device::MakeAndroidPhone(root);
  // The default of -1 would show that the saved value was lost.
  EXPECT_EQ(again->settings().GetInt("main_version", -1), 3);
  EXPECT_TRUE(fs::exists(again->settingsFolder() / engine::Settings::kFileName));
  fs::remove_all(root);
}

TEST(Random, IntegerRangeExcludesMaxAndCoversTheRest) {
  engine::Random::InitState(1234);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(engine::Random::Range(1, 3));
  // The upper bound 3 must not appear. With two equally likely values, 1000 draws practically
  // cannot miss one.
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
  EXPECT_EQ(engine::Random::Range(5, 5), 5);
  // With the bounds reversed the first argument comes back, as it does for an empty range.
  EXPECT_EQ(engine::Random::Range(5, -5), 5);
  for (int i = 0; i < 1000; ++i) {
    int v = engine::Random::Range(INT_MIN, INT_MAX);  // the width overflows an int
    EXPECT_LT(v, INT_MAX);
    // A range of width one at the very top of int leaves a single possible result.
    EXPECT_EQ(engine::Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
  }
}

TEST(Random, FloatRangeStaysWithinBothEnds) {
  // Includes an empty range and a reversed one, which is why the checks below order the bounds
  // with min and max. Either end may be returned.
  for (auto [lo, hi] : {std::pair{1.5f, 3.9f}, std::pair{-1.0f, 1.0f}, std::pair{3.0f, 3.0f},
                        std::pair{2.0f, -2.0f}}) {
    for (int i = 0; i < 2000; ++i) {
      float v = engine::Random::Range(lo, hi);
      EXPECT_GE(v, std::min(lo, hi));
      EXPECT_LE(v, std::max(lo, hi));
    }
  }
}

TEST(Random, ASeedRepeatsTheSequence) {
  auto draw = [] {
    std::vector<int> v;
    for (int i = 0; i < 20; ++i) v.push_back(engine::Random::Range(0, 1000000));
    return v;
  };
  // Seeding again must restart the generator. Twenty draws out of a million values each would
  // hardly match by chance.
  engine::Random::InitState(99);
  auto first = draw();
  engine::Random::InitState(99);
  EXPECT_EQ(draw(), first);
}

}  // namespace
