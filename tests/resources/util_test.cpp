#include "resources/util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "base/app_const.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "resources/util_components.h"

using AppFramework::AppConst;
using AppFramework::Util;
using engine::Device;
using engine::RuntimePlatform;

namespace {

struct FolderCase {
  const char* name;
  Device::Config device;
  const char* data, *temp, *download, *config, *content, *relative;
};

Device::Config Facts(RuntimePlatform platform, bool mobile, bool console, const char* persistent,
                     const char* data) {
  Device::Config c;
  c.platform = platform;
  c.is_mobile = mobile;
  c.is_console = console;
  c.root = "/";
  c.persistent_data_path = persistent;
  c.data_path = data;
  return c;
}

TEST(UtilFolders, TableForEachIdentity) {
  const FolderCase cases[] = {
      {"android", Facts(RuntimePlatform::AndroidPlayer, true, false, "/r/data/data/com.x/files", "/r/data/app/com.x/base.apk"),
       "/r/data/data/com.x/files/appframework/", "/r/data/data/com.x/files/temp/",
       "/r/data/data/com.x/files/download/", "/r/data/data/com.x/files/config/",
       "jar:file:///r/data/app/com.x/base.apk!/assets/",
       "file:///r/data/data/com.x/files/appframework/"},
      {"iphone", Facts(RuntimePlatform::IPhonePlayer, true, false, "/r/Documents", "/r/game.app/Data"),
       "/r/Documents/appframework/", "/r/Documents/temp/", "/r/Documents/download/",
       "/r/Documents/config/", "/r/game.app/Data/Raw/", "file:///r/Documents/appframework/"},
      {"macos editor", Facts(RuntimePlatform::OSXEditor, false, false, "/r/Library/x", "/Users/x/proj/Assets"),
       "/Users/x/proj/appframework/", "/Users/x/proj/temp/", "/Users/x/proj/download/",
       "/Users/x/proj/config/", "/Users/x/proj/Assets/StreamingAssets/",
       "file:////Users/x/proj/appframework/"},
      {"other desktop", Facts(RuntimePlatform::LinuxPlayer, false, false, "/r/p", "/r/app/game_Data"),
       "/c:/appframework/", "/c:/temp/", "/c:/download/", "/c:/config/",
       "/r/app/game_Data/StreamingAssets/", "file:////c:/appframework/"},
      {"console", Facts(RuntimePlatform::WindowsPlayer, false, true, "/r/p", "/r/d"),
       "/c:/appframework/", "/c:/temp/", "/c:/download/", "/c:/config/", "/r/d/StreamingAssets/",
       "file:///c:/appframework/"},
      // The mobile test comes first, whatever the identity says.
      {"mobile editor", Facts(RuntimePlatform::OSXEditor, true, false, "/r/p", "/Users/x/proj/Assets"),
       "/r/p/appframework/", "/r/p/temp/", "/r/p/download/", "/r/p/config/",
       "/Users/x/proj/Assets/StreamingAssets/", "file:///r/p/appframework/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device::Scope scope(std::make_shared<Device>(c.device));
    EXPECT_EQ(Util::DataPath(), c.data);
    EXPECT_EQ(Util::TempPath(), c.temp);
    EXPECT_EQ(Util::DownLoadPath(), c.download);
    EXPECT_EQ(Util::ConfigPath(), c.config);
    EXPECT_EQ(Util::AppContentPath(), c.content);
    EXPECT_EQ(Util::GetRelativePath(), c.relative);
  }
}

// The desktop players' drive folder lies under the device root, never relative to the working
// folder, and keeps its text.
TEST(UtilFolders, TheDesktopDriveFolderLiesUnderTheDeviceRoot) {
  for (RuntimePlatform platform : {RuntimePlatform::LinuxPlayer, RuntimePlatform::WindowsPlayer}) {
    Device::Scope desktop(Device::Make("/dev-root/", platform));
    EXPECT_EQ(Util::DataPath(), "/dev-root/c:/appframework/");
    EXPECT_EQ(Util::TempPath(), "/dev-root/c:/temp/");
    EXPECT_EQ(Util::ConfigPath(), "/dev-root/c:/config/");
  }
}

TEST(UtilFolders, FactoryDevicesAndAppName) {
  Device::Scope phone(Device::MakeAndroidPhone("/dev-root", "com.x"));
  EXPECT_EQ(Util::DataPath(), phone.device().persistentDataPath() + "/appframework/");
  EXPECT_EQ(Util::AppContentPath(), "jar:file://" + phone.device().dataPath() + "!/assets/");
  AppConst::AppName = "My Game";
  EXPECT_EQ(Util::DataPath(), phone.device().persistentDataPath() + "/my game/");
  AppConst::ResetToDefaults();

  Device::Scope editor(Device::MakeOSXEditor("/dev-root"));
  EXPECT_EQ(Util::DataPath(), "/dev-root/Users/dev/proj/appframework/");
  EXPECT_EQ(Util::AppContentPath(), "/dev-root/Users/dev/proj/Assets/StreamingAssets/");
}

TEST(UtilDevice, ReachabilityAndServices) {
  Device::Scope scope(Device::MakeAndroidPhone("/dev-root"));
  Device& d = scope.device();
  using R = engine::NetworkReachability;
  for (auto [reach, net, wifi] : {std::tuple{R::NotReachable, false, false},
                                  std::tuple{R::ViaCarrierDataNetwork, true, false},
                                  std::tuple{R::ViaLocalAreaNetwork, true, true}}) {
    d.set_internetReachability(reach);
    EXPECT_EQ(Util::NetAvailable(), net);
    EXPECT_EQ(Util::IsWifi(), wifi);
  }
  Util::Vibrate();
  EXPECT_EQ(d.vibrationCount(), 1);
  EXPECT_TRUE(Util::PlayFullScreenMovie("a.mp4"));
  d.set_movie_result(false);
  EXPECT_FALSE(Util::PlayFullScreenMovie("b.mp4", engine::Color::Red()));
  ASSERT_EQ(d.movieCalls().size(), 2u);
  EXPECT_EQ(d.movieCalls()[1].path, "b.mp4");
  EXPECT_EQ(d.movieCalls()[1].background->r, 1.0f);
}

TEST(UtilValues, GetTimeIsUnixMilliseconds) {
  using namespace std::chrono;
  const int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t t = Util::GetTime();
  const int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
}

TEST(UtilValues, Uid) {
  for (auto [in, out] : {std::pair{"item_12_345", "345"}, std::pair{"abc", "abc"},
                         std::pair{"abc_", ""}, std::pair{"", ""}, std::pair{"_x", "x"}}) {
    EXPECT_EQ(Util::Uid(in), out) << in;
  }
}

TEST(UtilValues, IntAndLongRoundHalfToEven) {
  for (auto [in, out] : {std::pair{2.5, 2}, std::pair{3.5, 4}, std::pair{-2.5, -2},
                         std::pair{-3.5, -4}, std::pair{0.49999999999999994, 0},
                         std::pair{1.5000000000000002, 2}, std::pair{-0.4, 0},
                         std::pair{2147483647.4, 2147483647}, std::pair{-2147483648.5, -2147483647 - 1}}) {
    EXPECT_EQ(Util::Int(in), out) << in;
    EXPECT_EQ(Util::Long(in), out) << in;
  }
  EXPECT_EQ(Util::Long(1e10 + 0.5), 10000000000);
  EXPECT_EQ(Util::Long(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
  for (double bad : {2147483647.5, -2147483649.0, 1e10, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(Util::Int(bad), std::runtime_error) << bad;
  }
  for (double bad : {9223372036854775808.0, -1e19, std::nan(""), -HUGE_VAL}) {
    EXPECT_THROW(Util::Long(bad), std::runtime_error) << bad;
  }
}

TEST(UtilValues, IntAndLongParseDecimalTexts) {
  EXPECT_EQ(Util::Int("42"), 42);
  EXPECT_EQ(Util::Int(" -7\n"), -7);
  EXPECT_EQ(Util::Int("+5"), 5);
  EXPECT_EQ(Util::Int("-2147483648"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Util::Long("9223372036854775807"), std::numeric_limits<int64_t>::max());
  for (const char* bad : {"2147483648", "abc", "", " ", "1.5", "0x10", "--1", "+-1", "1 2", "5a", "-"}) {
    EXPECT_THROW(Util::Int(bad), std::runtime_error) << bad;
  }
  for (const char* bad : {"9223372036854775808", "1e3", "+"}) {
    EXPECT_THROW(Util::Long(bad), std::runtime_error) << bad;
  }
}

TEST(UtilValues, FloatRoundsToTwoDecimalsHalfToEven) {
  // 1.005 and 2.675 as 32-bit floats lie just below the half; 0.125 and 0.375 are exact halves;
  // 0.045 lies below the half as a double but above it as a 32-bit float, 0.055 the other way.
  for (auto [in, out] : {std::pair{1.005, 1.0f}, std::pair{2.675, 2.67f}, std::pair{-2.675, -2.67f},
                         std::pair{0.045, 0.05f}, std::pair{0.055, 0.05f},
                         std::pair{0.125, 0.12f}, std::pair{0.375, 0.38f}, std::pair{123.456, 123.46f},
                         std::pair{1e20, 1e20f}, std::pair{0.0, 0.0f}}) {
    EXPECT_EQ(Util::Float(in), out) << in;
  }
  EXPECT_EQ(Util::Float("2.675"), 2.67f);
  EXPECT_EQ(Util::Float(" +1.005 "), 1.0f);
  EXPECT_EQ(Util::Float("-3"), -3.0f);
  EXPECT_THROW(Util::Float(1e39), std::runtime_error);
  for (const char* bad : {"abc", "", "nan", "inf", "1e400", "0x1p3", "1.2.3", "++1"}) {
    EXPECT_THROW(Util::Float(bad), std::runtime_error) << bad;
  }
}

TEST(UtilValues, RandomBounds) {
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) seen.insert(Util::Random(1, 3));
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
  for (int i = 0; i < 500; ++i) {
    float f = Util::Random(1.5f, 3.9f);
    EXPECT_GE(f, 1.5f);
    EXPECT_LE(f, 3.9f);
  }
}

// Records destruction order into a shared list.
struct Recorder : engine::Component {
  std::vector<std::string>* log = nullptr;
  void OnDestroy() override {
    if (log) log->push_back(gameObject()->name());
  }
};

class UtilScene : public ::testing::Test {
 protected:
  void SetUp() override {
    root = engine_.CreateGameObject("root");
    a = engine_.CreateGameObject("a", root);
    a1 = engine_.CreateGameObject("a1", a);
    b = engine_.CreateGameObject("b", root);
    for (auto* o : {a, a1, b}) o->AddComponent<Recorder>()->log = &destroyed;
  }
  std::vector<std::string> destroyed;  // outlives the engine, whose teardown still records
  engine::Engine engine_;
  engine::GameObject *root, *a, *a1, *b;
};

TEST_F(UtilScene, ChildAndPeerFindBelowTheObjectAndItsParent) {
  EXPECT_EQ(Util::Child(root, "a/a1"), a1);
  EXPECT_EQ(Util::Child(root->transform(), "b"), b);
  EXPECT_EQ(Util::Child(root, "a1"), nullptr);  // not a direct child
  EXPECT_EQ(Util::Child(root, "missing"), nullptr);
  EXPECT_EQ(Util::Peer(a, "b"), b);
  EXPECT_EQ(Util::Peer(a1->transform(), "a1"), a1);
  EXPECT_EQ(Util::Peer(a, "a/a1"), a1);
  EXPECT_EQ(Util::Peer(a, "c"), nullptr);
  EXPECT_THROW(Util::Peer(root, "a"), std::runtime_error);  // no parent
  EXPECT_THROW(Util::Child(static_cast<engine::GameObject*>(nullptr), "a"), std::runtime_error);
}

TEST_F(UtilScene, ClearChildDestroysChildrenLastFirstAtTheEndOfTheFrame) {
  Util::ClearChild(nullptr);
  Util::ClearChild(a1->transform());  // no children
  engine::Handle<engine::GameObject> ha = a, hb = b;
  Util::ClearChild(root->transform());
  EXPECT_TRUE(ha && hb);  // deferred
  engine_.Step(0.016f);
  EXPECT_FALSE(ha || hb);
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a", "a1"}));
}

TEST_F(UtilScene, AddReplacesComponentsAndGetFindsThemOnChildren) {
  Recorder* old = a->GetComponent<Recorder>();
  engine::Handle<Recorder> h_old = old;
  Recorder* fresh = Util::Add<Recorder>(a);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  engine_.Step(0.016f);
  EXPECT_FALSE(h_old);
  EXPECT_EQ(a->GetComponents<Recorder>(), std::vector<Recorder*>{fresh});
  EXPECT_EQ(Util::Add<Recorder>(static_cast<engine::GameObject*>(nullptr)), nullptr);
  EXPECT_THROW(Util::Add<Recorder>(static_cast<engine::Transform*>(nullptr)), std::runtime_error);

  EXPECT_EQ(Util::Get<Recorder>(root, "a/a1"), a1->GetComponent<Recorder>());
  EXPECT_EQ(Util::Get<Recorder>(root->transform(), "b"), b->GetComponent<Recorder>());
  EXPECT_EQ(Util::Get<Recorder>(root, "missing"), nullptr);
  EXPECT_EQ(Util::Get<Recorder>(static_cast<engine::GameObject*>(nullptr), "a"), nullptr);
  EXPECT_EQ(Util::Get<Recorder>(a1, ""), a1->GetComponent<Recorder>());
  EXPECT_EQ(Util::Get<engine::Transform>(b->GetComponent<Recorder>(), ""), b->transform());
  EXPECT_EQ(Util::Get<Recorder>(a->GetComponent<Recorder>(), "a1"), a1->GetComponent<Recorder>());
  EXPECT_THROW(Util::Get<Recorder>(fresh, "missing"), std::runtime_error);
}

TEST(UtilOther, ClearMemoryUnloadsAndRunsTheLuaHookWhenSet) {
  Device::Scope scope(Device::MakeAndroidPhone("/dev-root"));
  Util::ClearMemory();  // no Lua host yet
  EXPECT_EQ(scope.device().unloadUnusedAssetsCount(), 1);
  int gc = 0;
  Util::SetLuaGcHook([&] {
    EXPECT_EQ(scope.device().unloadUnusedAssetsCount(), 2);  // unload asked first
    ++gc;
  });
  Util::ClearMemory();
  EXPECT_EQ(gc, 1);
  Util::SetLuaGcHook({});
  Util::ClearMemory();
  EXPECT_EQ(gc, 1);
  EXPECT_EQ(scope.device().unloadUnusedAssetsCount(), 3);
}

TEST(UtilOther, LogWritesAtEachLevel) {
  engine::LogCapture capture;
  Util::Log("i");
  Util::LogWarning("w");
  Util::LogError("e");
  EXPECT_EQ(capture.Texts(engine::LogLevel::Info), std::vector<std::string>{"i"});
  EXPECT_EQ(capture.Texts(engine::LogLevel::Warning), std::vector<std::string>{"w"});
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error), std::vector<std::string>{"e"});
}

AppFramework::Bytes B(std::string_view s) { return {s.begin(), s.end()}; }

TEST(UtilOther, Utf8CodingReplacesBadSequences) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xFF", fffd},
      {"a\xC3", "a" + fffd},                       // truncated at the end
      {"\xE2\x82" "a", fffd + "a"},                // one replacement for the broken sequence
      {"\xED\xA0\x80", fffd + fffd + fffd},        // a surrogate
      {"\xC0\xAF", fffd + fffd},                   // overlong
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80" "b", fffd + "b"},                    // lone continuation byte
      {"\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A"},    // a byte-order mark is a character here
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(Util::UTF8GetString(B(in)), out) << in;
    EXPECT_EQ(Util::UTF8GetBytes(in), B(out)) << in;
  }
  EXPECT_EQ(Util::UTF8GetBytes(""), AppFramework::Bytes{});
}

}  // namespace
