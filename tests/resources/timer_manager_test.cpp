#include "resources/timer_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/timer_manager_lua.h"

using AppFramework::CountTimerInfo;
using AppFramework::TimerEntry;
using AppFramework::TimerManager;

namespace {

struct Firing {
  int frame;
  float elapsed;
};

class TimerManagerTest : public ::testing::Test {
 protected:
  // Runs one frame of the given length.
  void Frame(float seconds) {
    ++frame_;
    engine_.Step(seconds);
  }
  TimerEntry::Callback Recorder(std::string name) {
    return [this, name](float elapsed) {
      order_.push_back(name);
      firings_.push_back({frame_, elapsed});
    };
  }

  engine::Engine engine_;
  engine::GameObject* host_ = engine_.CreateGameObject("GameManager");
  TimerManager* timers_ = host_->AddComponent<TimerManager>();
  int frame_ = -1;  // index of the frame running (0 for the first)
  std::vector<Firing> firings_;
  std::vector<std::string> order_;
};

// ---- the walk's arithmetic, one record at a time

struct WalkCase {
  const char* name;
  float second;
  int looptime;
  float time_scale;
  std::vector<float> frames;
  std::vector<Firing> firings;  // frame index and argument
  std::vector<size_t> counts;   // records in the list after each frame
  int looptime_after;
};

class TimerWalk : public TimerManagerTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(TimerWalk, FiresAsTheCountersSay) {
  const WalkCase& c = GetParam();
  engine_.set_timeScale(c.time_scale);
  auto entry = timers_->addSchedule(c.second, c.looptime, Recorder("t"));
  ASSERT_NE(entry, nullptr);
  std::vector<size_t> counts;
  for (float seconds : c.frames) {
    Frame(seconds);
    counts.push_back(timers_->timerCount());
  }
  ASSERT_EQ(firings_.size(), c.firings.size());
  for (size_t i = 0; i < c.firings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(firings_[i].frame, c.firings[i].frame);
    EXPECT_NEAR(firings_[i].elapsed, c.firings[i].elapsed, 1e-5);
  }
  EXPECT_EQ(counts, c.counts);
  EXPECT_EQ(entry->looptime(), c.looptime_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerWalk,
    ::testing::Values(
        WalkCase{"CountZeroNeverFires", 0, 0, 1, {0.1f, 0.1f}, {}, {0, 0}, 0},
        WalkCase{"CountOneFiresOnceAndGoesNextFrame", 0.1f, 1, 1, {0.1f, 0.1f, 0.1f}, {{0, 0.1f}}, {1, 0, 0}, 0},
        WalkCase{"NegativeCountFiresForEver", 0.1f, -3, 1, {0.1f, 0.1f, 0.1f},
                 {{0, 0.1f}, {1, 0.1f}, {2, 0.1f}}, {1, 1, 1}, -3},
        WalkCase{"IntervalZeroFiresEveryFrameWithItsDelta", 0, -1, 1, {0.02f, 0.05f, 0},
                 {{0, 0.02f}, {1, 0.05f}, {2, 0}}, {1, 1, 1}, -1},
        WalkCase{"ZeroDelayOneShotFiresOnTheFirstWalk", 0, 1, 1, {0.016f, 0.016f}, {{0, 0.016f}}, {1, 0}, 0},
        // 0.35 s at once: one firing with 0.35, then the carried 0.25 fires once a frame with
        // that frame's delta until the remainder is below the interval.
        WalkCase{"LongFrameCarriesTheRemainder", 0.1f, -1, 1, {0.35f, 0.01f, 0.01f, 0.01f, 0.01f},
                 {{0, 0.35f}, {1, 0.01f}, {2, 0.01f}}, {1, 1, 1, 1, 1}, -1},
        WalkCase{"ArgumentIsTheTimeSinceThePreviousFiring", 0.25f, 2, 1, {0.125f, 0.125f, 0.125f, 0.375f, 0.125f},
                 {{1, 0.25f}, {3, 0.5f}}, {1, 1, 1, 1, 0}, 0},
        WalkCase{"TimeScaleZeroKeepsTimersRunning", 0.1f, -1, 0, {0.1f, 0.1f}, {{0, 0.1f}, {1, 0.1f}}, {1, 1}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- order and scheduling during the walk

TEST_F(TimerManagerTest, RecordsScheduledDuringTheWalkComeAfterTheRestInTheSameWalk) {
  // One record scheduled on another thread first: it is the oldest.
  std::thread([] { ASSERT_NE(TimerManager::Schedule(0, 1, nullptr), nullptr); }).join();
  timers_->addSchedule(0, 1, Recorder("a"));
  timers_->addSchedule(0, 1, [this](float elapsed) {
    Recorder("b")(elapsed);
    // A newcomer scheduled by a callback fires in this frame, after c; its own newcomer waits
    // for the next frame, so a chain of zero-delay timers cannot hold the frame.
    timers_->addSchedule(0, 1, [this](float elapsed) {
      Recorder("d")(elapsed);
      timers_->addSchedule(0, 1, Recorder("e"));
    });
  });
  timers_->addSchedule(0, 1, Recorder("c"));
  Frame(0.02f);
  EXPECT_EQ(order_, std::vector<std::string>({"a", "b", "c", "d"}));
  EXPECT_NEAR(firings_[3].elapsed, 0.02f, 1e-6);  // the newcomer gets that frame's delta
  Frame(0.02f);
  EXPECT_EQ(order_, std::vector<std::string>({"a", "b", "c", "d", "e"}));
}

TEST_F(TimerManagerTest, StoppedRecordIsDroppedWithoutFiring) {
  auto entry = timers_->addSchedule(0, -1, Recorder("t"));
  Frame(0.1f);
  entry->Stop();
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(order_.size(), 1u);
  EXPECT_EQ(timers_->timerCount(), 0u);
  EXPECT_FALSE(entry->has_callback()) << "a dropped record lets go of its callback";
}

TEST_F(TimerManagerTest, FinishedRecordsAreReusedOnlyOnceNoEntryHoldsThem) {
  // A held entry of a finished record keeps reading its last values while the records
  // around it are dropped and made again, many times over.
  auto held = timers_->addSchedule(0.25f, 2, Recorder("held"));
  Frame(0.25f);
  Frame(0.5f);  // fires the second time: 0.5 accumulated since the first, 0.25 carried
  Frame(0.1f);  // dropped
  ASSERT_EQ(order_.size(), 2u);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::shared_ptr<TimerEntry>> others;
    for (int i = 0; i < 600; ++i) others.push_back(timers_->addSchedule(0, 1, nullptr));
    others.clear();
    Frame(0.1f);
    Frame(0.1f);
  }
  EXPECT_EQ(held->looptime(), 0);
  EXPECT_FLOAT_EQ(held->second(), 0.25f);
  EXPECT_FLOAT_EQ(held->Countdown_time(), 0.25f);
  EXPECT_FLOAT_EQ(held->Last_Countdown_time(), 0.25f);
  EXPECT_FALSE(held->has_callback());
  EXPECT_EQ(order_.size(), 2u);
  EXPECT_EQ(timers_->timerCount(), 0u);
}

TEST_F(TimerManagerTest, AnErrorLeavesTheWalkAndTheRestFollowNextFrame) {
  engine::LogCapture log;
  bool thrown = false;
  timers_->addSchedule(0.1f, -1, Recorder("a"));
  auto failing = timers_->addSchedule(0.1f, 2, [&](float elapsed) {
    Recorder("b")(elapsed);
    if (!std::exchange(thrown, true)) throw std::runtime_error("timer failed");
  });
  timers_->addSchedule(0.1f, -1, Recorder("c"));
  Frame(0.1f);
  EXPECT_EQ(order_, std::vector<std::string>({"a", "b"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "timer failed"));
  EXPECT_EQ(failing->looptime(), 1) << "advanced before the call";
  Frame(0.1f);
  // The next walk begins after the failing record and comes round to it last.
  EXPECT_EQ(order_, std::vector<std::string>({"a", "b", "c", "a", "b"}));
  // b was not fired twice for one interval, and c was not advanced by the frame it missed.
  EXPECT_NEAR(firings_[2].elapsed, 0.1f, 1e-6);
  EXPECT_NEAR(firings_[4].elapsed, 0.1f, 1e-6);
  EXPECT_EQ(failing->looptime(), 0);
}

// A record that fails at every firing, among others that finish, schedule and are stopped:
// each walk after a failure begins after the failing record, every other record keeps firing
// once a frame, and once the failures end the walk is in creation order again.
TEST_F(TimerManagerTest, ARecordFailingAtEveryFiringDoesNotKeepTheOthersFromRunning) {
  engine::LogCapture log;
  std::vector<std::vector<std::string>> frames;
  timers_->addSchedule(0, -1, Recorder("a"));
  auto failing = timers_->addSchedule(0, 3, [this](float elapsed) {
    Recorder("f")(elapsed);
    throw std::runtime_error("fails every time");
  });
  auto b = timers_->addSchedule(0, -1, Recorder("b"));
  timers_->addSchedule(0, 2, [this, first = true](float elapsed) mutable {
    Recorder("c")(elapsed);
    if (std::exchange(first, false)) timers_->addSchedule(0, 1, Recorder("n"));
  });
  timers_->addSchedule(0, -1, Recorder("d"));
  for (int i = 0; i < 5; ++i) {
    if (i == 2) b->Stop();
    Frame(0.02f);
    frames.push_back(std::exchange(order_, {}));
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(frames[0], V({"a", "f"}));
  // c's newcomer comes after the records present at the walk's start, so after f, which fails.
  EXPECT_EQ(frames[1], V({"b", "c", "d", "a", "f"}));
  EXPECT_EQ(frames[2], V({"c", "d", "n", "a", "f"}));
  EXPECT_EQ(frames[3], V({"d", "a"}));
  EXPECT_EQ(frames[4], V({"a", "d"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 3u);
  EXPECT_EQ(failing->looptime(), 0);
  EXPECT_EQ(timers_->timerCount(), 2u);
}

TEST_F(TimerManagerTest, InstanseFollowsTheComponentAndLateSchedulesAreDropped) {
  EXPECT_EQ(TimerManager::Instanse(), timers_);
  auto held = timers_->addSchedule(1000, -1, [](float) {});
  bool destroyed_callback_ran = false;
  auto callback_witness = std::make_shared<int>(0);
  timers_->addSchedule(0, -1, [witness = callback_witness, &destroyed_callback_ran](float) {
    destroyed_callback_ran = true;
  });
  engine::DestroyImmediate(timers_);
  EXPECT_EQ(TimerManager::Instanse(), nullptr);
  EXPECT_EQ(TimerManager::Schedule(0, 1, [](float) {}), nullptr);
  EXPECT_EQ(callback_witness.use_count(), 1) << "the records' callbacks go with the manager";
  EXPECT_FALSE(held->has_callback());
  Frame(0.1f);
  EXPECT_FALSE(destroyed_callback_ran);
}

TEST_F(TimerManagerTest, DestroyedFromItsOwnCallback) {
  timers_->addSchedule(0, -1, [this](float) { engine::DestroyImmediate(timers_); });
  timers_->addSchedule(0, -1, Recorder("after"));
  Frame(0.1f);
  EXPECT_TRUE(order_.empty());
  EXPECT_EQ(TimerManager::Instanse(), nullptr);
  Frame(0.1f);
}

// ---- what scripts see

class TimerManagerLua : public TimerManagerTest {
 protected:
  void SetUp() override { AppFramework::BindTimerManager(lua_); }
  std::string Error(const std::string& chunk) {
    try {
      lua_.DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    return "no error";
  }
  double Number(const std::string& expression) {
    return lua_.DoString("return " + expression).at(0).AsNumber().value_or(-999);
  }
  luart::LuaState lua_;
};

TEST_F(TimerManagerLua, ScriptSchedulesAndTheHandleGoesWithTheRecord) {
  lua_.DoString(R"(
    got = {}
    weak = setmetatable({}, {__mode = "k"})
    local f = function(dt) got[#got + 1] = dt end
    weak[f] = true
    entry = AppFramework.TimerManager.Instanse:addSchedule(0.1, 2.7, f)
  )");
  EXPECT_EQ(Number("entry.looptime"), 2) << "cut to an integer";
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_EQ(Number("#got"), 2);
  EXPECT_NEAR(Number("got[2]"), 0.1, 1e-6);
  EXPECT_EQ(Number("entry.looptime"), 0);
  EXPECT_EQ(timers_->timerCount(), 0u);
  // The script still holds the entry, yet the function is released.
  lua_.DoString("collectgarbage() collectgarbage()");
  EXPECT_EQ(Number("next(weak) == nil and 1 or 0"), 1);
}

TEST_F(TimerManagerLua, ScriptErrorIsLoggedAndTheRegistrationStays) {
  engine::LogCapture log;
  lua_.DoString(R"(
    calls = 0
    entry = AppFramework.TimerManager.Instanse:addSchedule(0, -1, function()
      calls = calls + 1
      error("timer boom")
    end)
  )");
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(Number("calls"), 2);
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 2u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "timer boom"));
  EXPECT_EQ(Number("entry.looptime"), -1);
  lua_.DoString("entry:Stop()");
  Frame(0.1f);
  EXPECT_EQ(Number("calls"), 2);
}

// A script timer whose function fails at every firing, and a later one: the later one fires.
TEST_F(TimerManagerLua, AScriptTimerFailingEveryFrameLetsTheLaterOnesFire) {
  engine::LogCapture log;
  lua_.DoString(R"(
    local tm = AppFramework.TimerManager.Instanse
    tm:addSchedule(0, -1, function() error("x") end)
    fired = 0
    tm:addSchedule(0.5, 1, function() fired = fired + 1 end)
  )");
  // The first frame ends at the failing timer; from the second on the later one counts.
  for (int i = 0; i < 4; ++i) Frame(0.125f);
  EXPECT_EQ(Number("fired"), 0);
  Frame(0.125f);
  EXPECT_EQ(Number("fired"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 5u);
}

// Native callbacks between the script firings of one walk may use the script stack (leave a
// value there, cut it): the script firings after them still run, and fail with their message.
TEST_F(TimerManagerLua, NativeCallbacksBetweenScriptFiringsMayUseTheScriptStack) {
  engine::LogCapture log;
  lua_.DoString(R"(
    calls = 0
    local m = AppFramework.TimerManager.Instanse
    for i = 1, 2 do m:addSchedule(0, 1, function() calls = calls + 1 end) end
  )");
  timers_->addSchedule(0, 1, [this](float) { lua_pushstring(lua_.L(), "left"); });
  lua_.DoString("AppFramework.TimerManager.Instanse:addSchedule(0, 1, function() calls = calls + 1 end)");
  timers_->addSchedule(0, 1, [this](float) { lua_.LuaSetTop(0); });
  lua_.DoString(R"(
    local m = AppFramework.TimerManager.Instanse
    m:addSchedule(0, 1, function() calls = calls + 1 end)
    m:addSchedule(0, 1, function() error("timer boom") end)
  )");
  Frame(0.1f);
  EXPECT_EQ(lua_.LuaGetTop(), 0);
  EXPECT_EQ(Number("calls"), 4);
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "timer boom"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "stack traceback"));
  // The value left stays when nothing cuts it.
  lua_.DoString("AppFramework.TimerManager.Instanse:addSchedule(0, 1, function() calls = calls + 1 end)");
  timers_->addSchedule(0, 1, [this](float) { lua_pushstring(lua_.L(), "left"); });
  lua_.DoString("AppFramework.TimerManager.Instanse:addSchedule(0, 1, function() calls = calls + 1 end)");
  Frame(0.1f);
  EXPECT_EQ(Number("calls"), 6);
  ASSERT_EQ(lua_.LuaGetTop(), 1);
  EXPECT_STREQ(lua_tostring(lua_.L(), 1), "left");
}

TEST_F(TimerManagerLua, ClosedStateSkipsTheCallback) {
  lua_.DoString("AppFramework.TimerManager.Instanse:addSchedule(0, -1, function() end)");
  lua_.Dispose();
  Frame(0.1f);
  EXPECT_EQ(timers_->timerCount(), 1u);
}

TEST_F(TimerManagerLua, CountTimerInfoTakesExactlyFourArguments) {
  const char* kInvalid = "invalid arguments to method: Extends.CountTimerInfo.New";
  for (const char* call : {"Extends.CountTimerInfo.New(1, 2, function() end)",
                           "Extends.CountTimerInfo.New(1, 2, function() end, true, 5)",
                           "Extends.CountTimerInfo.New(1, 2, nil, true)",
                           "Extends.CountTimerInfo.New('1', 2, function() end, false)",
                           "Extends.CountTimerInfo.New(1, 2, function() end, 1)"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Error(call), kInvalid);
  }
}

TEST_F(TimerManagerLua, CountTimerInfoFieldsAndRemove) {
  lua_.DoString(R"(
    f = function() end
    info = Extends.CountTimerInfo.New(0.5, -2.9, f, true)
  )");
  EXPECT_EQ(Number("info.looptime"), -2);
  EXPECT_EQ(Number("info.second"), 0.5);
  EXPECT_EQ(Number("info.Countdown_time + info.Last_Countdown_time"), 0);
  EXPECT_EQ(Number("(info.func == f and info.isunscale == true) and 1 or 0"), 1);
  lua_.DoString(R"(
    info.second = 2; info.looptime = 3; info.Countdown_time = 1.5; info.Last_Countdown_time = 0.25
    info.isunscale = false; info.func = print
  )");
  auto info = lua_.DoString("return info").at(0);
  ASSERT_NE(info.AsRef(), nullptr);
  EXPECT_EQ(Number("info.second + info.looptime + info.Countdown_time + info.Last_Countdown_time"), 6.75);
  EXPECT_EQ(Number("(info.func == print and info.isunscale == false) and 1 or 0"), 1);
  lua_.DoString("info:remove() info:remove()");
  EXPECT_EQ(Number("info.looptime"), 0);
  EXPECT_NE(Error("info.looptime = 'x'"), "no error");
}

// ---- threads (run under ThreadSanitizer in CI)

constexpr int kThreads = 8;
constexpr int kPerThread = 10000;

class TimerManagerThread : public TimerManagerTest {};

TEST_F(TimerManagerThread, SchedulesWhileTheMainThreadWalks) {
  std::vector<int> fired(kThreads * kPerThread, 0);
  std::atomic<int> off_main_thread{0};
  std::atomic<int> finished{0};
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        int id = t * kPerThread + i;
        auto entry = TimerManager::Schedule(0, 1, [&fired, &off_main_thread, main, id](float) {
          if (std::this_thread::get_id() != main) ++off_main_thread;
          ++fired[id];
        });
        if (!entry) ADD_FAILURE() << "schedule refused";
      }
      ++finished;
    });
  }
  while (finished.load() < kThreads) Frame(1.0f / 60);
  for (auto& t : threads) t.join();
  Frame(1.0f / 60);
  Frame(1.0f / 60);
  int wrong = 0;
  for (int n : fired) wrong += n != 1;
  EXPECT_EQ(wrong, 0) << "every schedule fires exactly once";
  EXPECT_EQ(off_main_thread.load(), 0);
  EXPECT_EQ(timers_->timerCount(), 0u);
}

TEST_F(TimerManagerThread, SchedulesWhileTheComponentIsDestroyed) {
  // tag[id]: -2 not tried, -1 refused, else the frame counter read just after the schedule was
  // accepted. A schedule tagged e was accepted before walk e + 1 took the pending records
  // over, so it must have fired if walk e + 1 ran before the destruction.
  std::vector<int> tag(kThreads * kPerThread, -2);
  std::vector<int> fired(kThreads * kPerThread, 0);
  std::atomic<int> epoch{0};
  std::atomic<int> accepted{0};
  std::atomic<int> finished{0};
  std::atomic<bool> destroyed{false};
  std::atomic<int> refused_after{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        int id = t * kPerThread + i;
        auto entry = TimerManager::Schedule(0, 1, [&fired, id](float) { ++fired[id]; });
        if (entry) {
          tag[id] = epoch.load();
          ++accepted;
        } else {
          tag[id] = -1;
        }
      }
      while (!destroyed.load()) std::this_thread::yield();
      if (!TimerManager::Schedule(0, 1, [](float) {})) ++refused_after;
      ++finished;
    });
  }
  int destroyed_in = 0;  // the frame whose end destroyed the manager (its walk still ran)
  bool destroy_requested = false;
  for (int k = 1; finished.load() < kThreads; ++k) {
    epoch.store(k);
    Frame(1.0f / 60);
    if (!destroyed_in && TimerManager::Instanse() == nullptr) {
      destroyed_in = k;
      destroyed.store(true);
    }
    if (!destroy_requested && accepted.load() >= kThreads * kPerThread / 4) {
      engine::Destroy(timers_);
      destroy_requested = true;
    }
  }
  for (auto& t : threads) t.join();
  Frame(1.0f / 60);
  ASSERT_GT(destroyed_in, 0);
  int doubled = 0, unaccepted = 0, lost = 0;
  for (size_t id = 0; id < fired.size(); ++id) {
    doubled += fired[id] > 1;
    unaccepted += fired[id] > 0 && tag[id] < 0;
    lost += tag[id] >= 0 && tag[id] + 1 <= destroyed_in && fired[id] == 0;
  }
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(unaccepted, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(refused_after.load(), kThreads);
  EXPECT_EQ(TimerManager::Schedule(0, 1, [](float) {}), nullptr);
}

}  // namespace
