// The two collect effects: where the copies land and when, the callback, the clean-up, and
// the edge cases (no copies, negative counts, lost copies, zero speeds, paused time, the host
// going away) — driven from C++ and from Lua.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/scene_lua_support.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/random.h"
#include "platform/engine/objects/engine.h"
#include "scene/collect_effect.h"
#include "scene/random_range_collect.h"
#include "scene/random_speed_collect.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// Vector3's == allows for rounding; this does not.
bool BitExact(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

int CountObjects(const std::vector<GameObject*>& roots) {
  int n = 0;
  std::function<void(Transform*)> walk = [&](Transform* t) {
    ++n;
    for (Transform* c : t->children()) walk(c);
  };
  for (GameObject* r : roots) walk(r->transform());
  return n;
}

class CollectEffects : public ::testing::Test {
 protected:
  CollectEffects() {
    engine::Random::InitState(1234);
    host = engine::CreateGameObject("Host");
    coin = engine::CreateGameObject("Coin");
    engine::CreateGameObject("Shine", coin);
    burst = engine::CreateGameObject("Burst");
    baseline = CountObjects(engine.RootObjects());
  }
  Transform* Holder() const { return host->transform()->Find("parentOfCurrency"); }
  // The item copies under the holder (the burst copies are named after the burst).
  std::vector<Transform*> Copies() const {
    std::vector<Transform*> out;
    if (Transform* h = Holder())
      for (Transform* c : h->children())
        if (c->name() == "Coin(Clone)(Clone)") out.push_back(c);
    return out;
  }
  std::vector<Transform*> Bursts() const {
    std::vector<Transform*> out;
    if (Transform* h = Holder())
      for (Transform* c : h->children())
        if (c->name() == "Burst(Clone)(Clone)") out.push_back(c);
    return out;
  }
  void Speed(int count, Vector3 from, Vector3 to, float speed, float usetime, float deltaTime) {
    RandomSpeedCollect::getRandomSpeedCollect(host)->BoombToCollectCurrency(
        coin, burst, count, from, to, speed, speed, speed, usetime, deltaTime, [this] { ++callbacks; });
  }
  void Range(int count, Vector3 from, Vector3 to, float range, float speedToBoom, float timeToStop,
             float speedToCollect, float deltaTime) {
    RandomRangeCollect::getRandomRangeCollect(host)->BoombToCollectCurrency(
        coin, burst, count, from, to, range, speedToBoom, timeToStop, speedToCollect, deltaTime,
        [this] { ++callbacks; });
  }
  // Everything the effect made is gone: only the scene the test built is left.
  void ExpectNothingLeft() {
    EXPECT_EQ(Holder(), nullptr);
    EXPECT_EQ(CountObjects(engine.RootObjects()), baseline);
  }

  engine::Engine engine;
  engine::LogCapture log;
  GameObject* host;
  GameObject* coin;
  GameObject* burst;
  int baseline = 0;
  int callbacks = 0;
};

TEST_F(CollectEffects, RandomSpeedLandsEveryCopyOnTheTargetAfterTheFlightTime) {
  const Vector3 from{1, 2, 0}, to{-3, 5, 1};
  Speed(6, from, to, 4, 1.0f, 0);
  EXPECT_EQ(RandomSpeedCollect::getRandomSpeedCollect(host), host->GetComponent<RandomSpeedCollect>());
  ASSERT_NE(Holder(), nullptr);
  EXPECT_EQ(Copies().size(), 6u);  // all spawned in the frame of the call
  for (Transform* c : Copies()) EXPECT_EQ(c->position(), from);
  std::vector<Vector3> previous;
  for (int frame = 1; frame <= 9; ++frame) {
    engine.Step(0.1f);
    for (Transform* c : Copies()) EXPECT_TRUE(c->gameObject()->activeSelf());
  }
  bool spread = false;
  for (Transform* c : Copies()) spread |= Vector3::Distance(c->position(), Vector3::Lerp(from, to, 0.81f)) > 0.05f;
  EXPECT_TRUE(spread) << "the random velocities curve the flights";
  engine.Step(0.1f);  // 1 s of game time: every copy sits exactly on the target
  for (Transform* c : Copies()) {
    EXPECT_TRUE(BitExact(c->position(), to));  // the curve's formula there is off by rounding
    EXPECT_TRUE(c->gameObject()->activeSelf());  // visible there for one frame
  }
  EXPECT_EQ(callbacks, 0);
  engine.Step(0.1f);  // arrival: hidden, a burst in its place
  for (Transform* c : Copies()) EXPECT_FALSE(c->gameObject()->activeSelf());
  ASSERT_EQ(Bursts().size(), 6u);
  for (Transform* b : Bursts()) {
    EXPECT_TRUE(BitExact(b->position(), to));
    EXPECT_TRUE(b->gameObject()->activeSelf());
  }
  engine.Step(0.1f);  // the wait sees the full list
  EXPECT_EQ(callbacks, 1);
  engine.Run(9, 0.1f);
  EXPECT_NE(Holder(), nullptr);
  engine.Run(2, 0.1f);
  EXPECT_EQ(callbacks, 1);
  ExpectNothingLeft();
  EXPECT_EQ(coin->name(), "Coin");  // the caller's objects are untouched
  EXPECT_TRUE(coin->activeSelf());
}

TEST_F(CollectEffects, RandomSpeedWithoutSpeedAcceleratesFromRestOnAStraightLine) {
  Speed(3, {0, 0, 0}, {8, 0, 0}, 0, 1.0f, 0);
  engine.Run(5, 0.1f);
  for (Transform* c : Copies()) EXPECT_NEAR(c->position().x, 2, 1e-5f);  // a quarter of the way at half time
}

TEST_F(CollectEffects, RandomSpeedStaggersOnRealTimeAndPausesWithGameTime) {
  engine.set_timeScale(0);
  Speed(3, {0, 0, 0}, {1, 0, 0}, 1, 0.5f, 0.25f);
  EXPECT_EQ(Copies().size(), 0u);  // copy 0 waits a zero wait: the next frame
  engine.Step(0.1f);
  EXPECT_EQ(Copies().size(), 1u);
  engine.Step(0.1f);
  EXPECT_EQ(Copies().size(), 1u);
  engine.Step(0.1f);  // 0.3 s of real time: past copy 1's 0.25 s
  EXPECT_EQ(Copies().size(), 2u);
  engine.Step(0.1f);
  EXPECT_EQ(Copies().size(), 2u);
  engine.Step(0.1f);  // 0.5 s
  EXPECT_EQ(Copies().size(), 3u);
  for (Transform* c : Copies()) EXPECT_EQ(c->position(), Vector3(0, 0, 0));  // game time stands still
  engine.set_timeScale(1);
  engine.Run(10, 0.1f);
  EXPECT_EQ(callbacks, 1);
}

TEST_F(CollectEffects, NoCopiesOrANegativeCountStillCallBackAndCleanUp) {
  for (int count : {0, -5, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(count);
    callbacks = 0;
    Speed(count, {0, 0, 0}, {1, 1, 0}, 1, 1, 0);
    Range(count, {0, 0, 0}, {1, 1, 0}, 1, 1, 0.2f, 1, 0);
    engine.Step(0.1f);
    EXPECT_EQ(callbacks, 1);  // the speed effect; the range effect still pauses
    engine.Run(4, 0.1f);
    EXPECT_EQ(callbacks, 2);
    engine.Run(12, 0.1f);
    ExpectNothingLeft();
  }
}

TEST_F(CollectEffects, ALostCopyCountsAsArrived) {
  Speed(4, {0, 0, 0}, {2, 0, 0}, 1, 0.5f, 0);
  engine.Step(0.1f);
  engine::Destroy(Copies()[1]->gameObject());
  engine::Destroy(Copies()[2]->gameObject());
  engine.Run(8, 0.1f);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(Bursts().size(), 2u);
  engine.Run(11, 0.1f);
  EXPECT_EQ(callbacks, 1);
  ExpectNothingLeft();
}

TEST_F(CollectEffects, MissingTemplatesOrCallbackAreNoTrouble) {
  RandomSpeedCollect* fx = RandomSpeedCollect::getRandomSpeedCollect(host);
  fx->BoombToCollectCurrency(nullptr, nullptr, 3, {0, 0, 0}, {1, 0, 0}, 1, 1, 1, 0.2f, 0, [&] { ++callbacks; });
  fx->BoombToCollectCurrency(coin, burst, 2, {0, 0, 0}, {1, 0, 0}, 1, 1, 1, 0.2f, 0, nullptr);
  engine.Run(6, 0.1f);
  EXPECT_EQ(callbacks, 1);
  engine.Run(12, 0.1f);
  ExpectNothingLeft();
}

TEST_F(CollectEffects, CopiesLandExactlyOnTargetsOfManyMagnitudes) {
  // Far targets and fractions, where the curve's rounding shows. The copies are children of
  // the holder at `from`: with these values the world position read back through it is
  // exact, so it must be `to` bit for bit.
  const Vector3 from{0.5f, -0.25f, 0};
  const Vector3 targets[] = {{0.375f, 0.8125f, -0.3125f}, {1000.25f, -3.5f, 0.125f}, {-12.75f, 40.5f, 3}};
  for (const Vector3& to : targets) {
    Speed(5, from, to, 7, 0.7f, 0);
    engine.Run(7, 0.1f);
    for (Transform* c : Copies()) EXPECT_TRUE(BitExact(c->position(), to)) << to.x;
    engine.Step(0.1f);
    ASSERT_EQ(Bursts().size(), 5u);
    for (Transform* b : Bursts()) EXPECT_TRUE(BitExact(b->position(), to)) << to.x;
    engine.Run(12, 0.1f);
    ExpectNothingLeft();
  }
  // Any target: the copy is put on `to` itself, so its place under the holder is the one
  // `to` gives; what the holder's placement rounds is the transform's.
  const Vector3 odd{0.1f, 0.7f, -0.3f};
  Speed(5, {0.3f, 0.6f, 0}, odd, 7, 0.7f, 0);
  engine.Run(7, 0.1f);
  ASSERT_EQ(Copies().size(), 5u);
  for (Transform* c : Copies()) EXPECT_TRUE(BitExact(c->localPosition(), Holder()->InverseTransformPoint(odd)));
}

TEST_F(CollectEffects, NonPositiveOrBrokenFlightTimesLandAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float usetime : {0.0f, -1.0f, nan}) {
    SCOPED_TRACE(usetime);
    callbacks = 0;
    Speed(2, {0, 0, 0}, {3, 0, 0}, 1, usetime, nan);
    ASSERT_EQ(Bursts().size(), 2u);
    for (Transform* b : Bursts()) EXPECT_EQ(b->position(), Vector3(3, 0, 0));
    engine.Step(0.1f);
    EXPECT_EQ(callbacks, 1);
    engine.Run(11, 0.1f);
    ExpectNothingLeft();
  }
}

TEST_F(CollectEffects, AnInfiniteFlightNeverArrives) {
  // The copies fly on at their initial velocity (no NaN from the curve) and never land.
  Speed(3, {0, 0, 0}, {3, 0, 0}, 2, std::numeric_limits<float>::infinity(), 0);
  Speed(1, {0, 0, 0}, {3, 0, 0}, 0, std::numeric_limits<float>::infinity(), 0);
  engine.Run(50, 0.1f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(Bursts().empty());
  ASSERT_EQ(Copies().size(), 3u);  // the first holder's
  for (Transform* c : Copies()) {
    Vector3 p = c->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_LE(Vector3::Distance(p, {0, 0, 0}), 2 * std::sqrt(3.0f) * 5 + 1e-3f);  // speed 2 x |r| <= 1, 5 s
  }
  // Without speed the copy stays where it was spawned.
  Transform* second = host->transform()->GetChild(1)->GetChild(0);
  EXPECT_EQ(second->position(), Vector3(0, 0, 0));
  engine::Destroy(host);
  engine.Step(0.1f);
  EXPECT_EQ(CountObjects(engine.RootObjects()), baseline - 1);
}

TEST_F(CollectEffects, CountsAboveTheLimitAreRefusedBeforeAnythingIsMade) {
  for (int count : {collect::kMaxCopies + 1, 100000, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(count);
    EXPECT_THROW(Speed(count, {0, 0, 0}, {1, 0, 0}, 1, 1, 0), std::invalid_argument);
    EXPECT_THROW(Range(count, {0, 0, 0}, {1, 0, 0}, 1, 1, 0, 1, 0), std::invalid_argument);
    EXPECT_EQ(CountObjects(engine.RootObjects()), baseline + 0);
  }
  engine.Run(30, 0.1f);
  EXPECT_EQ(callbacks, 0);
  ExpectNothingLeft();
}

TEST_F(CollectEffects, TheHostGoingAwayTakesEverythingTheEffectMade) {
  Speed(3, {0, 0, 0}, {3, 0, 0}, 1, 1, 0);
  Range(3, {0, 0, 0}, {3, 0, 0}, 1, 1, 1, 1, 0);
  engine.Run(3, 0.1f);
  EXPECT_GT(CountObjects(engine.RootObjects()), baseline + 4);
  host->SetActive(false);  // the tasks stop for good
  engine.Step(0.1f);
  EXPECT_EQ(CountObjects(engine.RootObjects()), baseline);
  host->SetActive(true);
  Speed(3, {0, 0, 0}, {3, 0, 0}, 1, 1, 0);
  engine.Run(3, 0.1f);
  engine::Destroy(host);
  engine.Step(0.1f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(CountObjects(engine.RootObjects()), baseline - 1);  // the host itself is gone too
}

TEST_F(CollectEffects, RandomRangeRestsWithinRangeThenCollectsInRestOrder) {
  const Vector3 from{2, 1, 5}, to{-4, 3, 5};
  const float range = 1.5f, speedToBoom = 3, speedToCollect = 10;
  Range(8, from, to, range, speedToBoom, 0.5f, speedToCollect, 0);
  EXPECT_EQ(Copies().size(), 8u);
  // Burst glides last at most range / speedToBoom = 0.5 s.
  engine.Run(6, 0.1f);
  std::vector<Vector3> rest;
  for (Transform* c : Copies()) {
    Vector3 p = c->position();
    EXPECT_LE(Vector3::Distance(p, from), range + 1e-5f);
    EXPECT_EQ(p.z, from.z);
    rest.push_back(p);
  }
  engine.Run(4, 0.1f);  // the pause
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(Copies()[i]->position(), rest[i]);
  engine.Run(12, 0.1f);  // collect glides: at most about 0.8 s
  EXPECT_EQ(callbacks, 1);
  ASSERT_EQ(Bursts().size(), 8u);
  for (Transform* b : Bursts()) EXPECT_TRUE(BitExact(b->position(), to));
  for (Transform* c : Copies()) EXPECT_FALSE(c->gameObject()->activeSelf());
  engine.Run(11, 0.1f);
  ExpectNothingLeft();
}

TEST_F(CollectEffects, RandomRangeCollectsInRestOrderWithARealTimeStagger) {
  // Far rest points take longer to reach, so the rest order is not the spawn order.
  Range(6, {0, 0, 0}, {0, 10, 0}, 2, 2, 0.2f, 100, 0.3f);
  engine.set_timeScale(0.5f);  // the staggers count real time, the glides game time
  std::vector<Transform*> rest_order, collect_order;
  std::vector<double> collect_started;
  for (int frame = 0; frame < 400 && callbacks == 0; ++frame) {
    std::vector<Vector3> before;
    for (Transform* c : Copies()) before.push_back(c->position());
    engine.Step(0.05f);
    auto copies = Copies();
    for (size_t i = 0; i < copies.size() && i < before.size(); ++i) {
      Transform* c = copies[i];
      bool rested = std::find(rest_order.begin(), rest_order.end(), c) != rest_order.end();
      bool still = before[i] == c->position() && c->position() != Vector3(0, 0, 0);
      if (!rested && still) rest_order.push_back(c);
      bool leaving = rested && !still && std::find(collect_order.begin(), collect_order.end(), c) == collect_order.end();
      if (leaving) {
        collect_order.push_back(c);
        collect_started.push_back(engine.realtimeSinceStartup());
      }
    }
  }
  EXPECT_EQ(callbacks, 1);
  ASSERT_EQ(collect_order.size(), 6u);
  EXPECT_EQ(collect_order, rest_order);
  // Collect glide c starts 0.3 * c seconds of real time after the first (one frame of slack).
  for (size_t c = 1; c < collect_started.size(); ++c)
    EXPECT_NEAR(collect_started[c] - collect_started[0], 0.3 * c, 0.051) << c;
}

TEST_F(CollectEffects, RandomRangeWithoutSpeedGlidesInstantly) {
  Range(4, {0, 0, 0}, {5, 0, 0}, 2, 0, 0, -1, 0);
  engine.Step(0.1f);  // at rest at once; the pause of 0 ends next frame
  engine.Run(3, 0.1f);
  EXPECT_EQ(callbacks, 1);
  for (Transform* b : Bursts()) EXPECT_EQ(b->position(), Vector3(5, 0, 0));
}

// ---- from Lua ----

class CollectScripts : public lua_test::LuaStateTest {
 protected:
  CollectScripts() : LuaStateTest(&lua_test::BindSceneClasses) {}
  void SetUp() override {
    LuaStateTest::SetUp();
    StartState();
    engine_.CreateGameObject("Coin");
    engine_.CreateGameObject("Burst");
    state_->DoString(R"(
      V = engine.Vector3.New
      coin = engine.GameObject.Find('Coin'); burst = engine.GameObject.Find('Burst')
      fx = AppFramework.RandomSpeedCollect.getRandomSpeedCollect(engine.GameObject.Find('GameManager'))
      calls = 0
    )");
  }
};

TEST_F(CollectScripts, BoombToCollectCurrencyTakesItsElevenArguments) {
  state_->DoString(R"(
    fx:BoombToCollectCurrency(coin, burst, 2.9, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, function() calls = calls + 1 end)
    fx:BoombToCollectCurrency(coin, burst, 0/0, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, function() calls = calls + 10 end)
    fx:BoombToCollectCurrency(coin, burst, -1e300, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, nil)
    fx:BoombToCollectCurrency(coin, burst, 1, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, setmetatable({}, {
      __call = function() calls = calls + 100 end }))
    rr = AppFramework.RandomRangeCollect.getRandomRangeCollect(coin)
    rr:BoombToCollectCurrency(coin, burst, 2, V(0,0,0), V(1,0,0), 1, 5, 0, 5, 0, function() calls = calls + 1000 end)
  )");
  engine_.Run(10, 0.1f);
  EXPECT_EQ(Eval("calls"), "1111");
  EXPECT_EQ(Eval("fx.gameObject.transform.childCount"), "4");  // four holders, 2 copies + 2 bursts in one
  EXPECT_EQ(ErrorOf("fx:BoombToCollectCurrency(coin, burst, 1, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3)"),
            "invalid arguments to method: AppFramework.RandomSpeedCollect.BoombToCollectCurrency");
  EXPECT_EQ(ErrorOf("AppFramework.RandomRangeCollect.getRandomRangeCollect()"),
            "invalid arguments to method: AppFramework.RandomRangeCollect.getRandomRangeCollect");
  EXPECT_EQ(ErrorOf("AppFramework.RandomRangeCollect.getRandomRangeCollect(nil)"),
            "getRandomRangeCollect: no scene object given");
}

TEST_F(CollectScripts, HugeCountsAreALuaErrorAndMakeNothing) {
  for (const char* count : {"1e10", "math.huge", "2^31-1", "100000", "10001"}) {
    SCOPED_TRACE(count);
    for (const char* fx : {"fx", "AppFramework.RandomRangeCollect.getRandomRangeCollect(fx.gameObject)"}) {
      std::string call = std::string(fx) + ":BoombToCollectCurrency(coin, burst, " + count +
                         ", V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, function() calls = calls + 1 end)";
      EXPECT_NE(ErrorOf(call).find("at most 10000 are made"), std::string::npos) << fx;
    }
  }
  EXPECT_EQ(Eval("fx.gameObject.transform.childCount"), "0");
  engine_.Run(15, 0.1f);
  EXPECT_EQ(Eval("calls"), "0");
}

TEST_F(CollectScripts, AnErrorInTheCallbackIsLoggedAndTheCleanUpRuns) {
  state_->DoString(R"(
    fx:BoombToCollectCurrency(coin, burst, 1, V(0,0,0), V(1,0,0), 1, 1, 1, 0.1, 0, function() error('boom') end)
  )");
  engine_.Run(4, 0.1f);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Exception, "boom"));
  engine_.Run(11, 0.1f);
  EXPECT_EQ(Eval("fx.gameObject.transform.childCount"), "0");
}

TEST_F(CollectScripts, ACallbackWhoseStateClosedDoesNothing) {
  state_->DoString(R"(
    fx:BoombToCollectCurrency(coin, burst, 1, V(0,0,0), V(1,0,0), 1, 1, 1, 0.3, 0, function() calls = calls + 1 end)
  )");
  RandomSpeedCollect* fx = host_object_->GetComponent<RandomSpeedCollect>();
  ASSERT_NE(fx, nullptr);
  state_->Dispose();
  engine_.Run(15, 0.1f);
  EXPECT_EQ(host_object_->transform()->Find("parentOfCurrency"), nullptr);
  EXPECT_EQ(log_.Count(engine::LogLevel::Exception), 0u);
}

}  // namespace
}  // namespace AppFramework
