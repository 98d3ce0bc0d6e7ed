// The main-thread relay: a callback on any thread calls the function its property held at
// callback time, once, on the main thread, in the timer service's next update.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "sdk/ad_listeners.h"
#include "sdk/apps_flyer_ad_callbacks.h"
#include "sdk/main_thread_relay.h"
#include "sdk_support.h"

namespace AppFramework::testing {
namespace {

class RelayTest : public SdkTest {
 protected:
  std::shared_ptr<ATNativeCallbackListener> native = std::make_shared<ATNativeCallbackListener>();
};

TEST_F(RelayTest, TheFunctionReadAtCallbackTimeIsCalledEvenWhenReplacedMeanwhile) {
  native->OnAdLoaded_Lua = Fn("old");
  OnWorker([&] { native->onAdLoaded(std::string("a")); });
  native->OnAdLoaded_Lua = Fn("new");
  OnWorker([&] { native->onAdLoaded(std::string("b")); });
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "old(s:a) new(s:b)");  // in arrival order, in one update
}

TEST_F(RelayTest, SettingThePropertyLaterDoesNotReplay) {
  OnWorker([&] { native->onAdVideoEnd(std::string("a")); });
  native->OnAdVideoEnd_Lua = Fn("end");
  engine.Step(0.0f);
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(InfoLines(), std::vector<std::string>{"Developer onAdVideoEnd------:a"});
}

TEST_F(RelayTest, WithoutATimerServiceTheCallbackIsOnlyLogged) {
  native->OnAdLoaded_Lua = Fn("loaded");
  engine::DestroyImmediate(timer);
  OnWorker([&] { native->onAdLoaded(std::string("a")); });
  EXPECT_TRUE(log.Contains("Developer onAdLoaded------:a"));
  engine.CreateGameObject("Later")->AddComponent<TimerManager>();
  engine.Step(0.0f);
  EXPECT_EQ(Seen(), "");
}

TEST_F(RelayTest, AClosedStateBetweenCallbackAndUpdateCallsNothing) {
  native->OnAdLoaded_Lua = Fn("loaded");
  OnWorker([&] { native->onAdLoaded(std::string("a")); });
  state.Dispose();
  size_t errors = log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Exception);
  engine.Step(0.0f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Exception), errors);
}

TEST_F(RelayTest, ALuaErrorIsLoggedOnceAndNotRepeated) {
  native->OnAdLoaded_Lua = state.DoString("return function() error('script broke') end")[0].AsFunction();
  OnWorker([&] { native->onAdLoaded(std::string("a")); });
  engine.Step(0.0f);
  engine.Step(0.0f);
  size_t broke = 0;
  for (const auto& line : log.Lines())
    if (line.level >= engine::LogLevel::Error && line.text.find("script broke") != std::string::npos) ++broke;
  EXPECT_EQ(broke, 1u);
}

TEST_F(RelayTest, PostToMainThreadRunsAPlainActionInTheNextUpdate) {
  std::atomic<int> ran{0};
  std::thread::id where;
  OnWorker([&] { PostToMainThread([&] { where = std::this_thread::get_id(); ++ran; }); });
  EXPECT_EQ(ran.load(), 0);
  engine.Step(0.0f);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(where, std::this_thread::get_id());
}

// ---- the storm ----
//
// 8 threads fire 10,000 callbacks each, half through the ad SDK's native listener and half as
// plugin messages through the receiver to the plugin's rewarded listener, while a script
// swaps the listeners' functions every frame. The first half of each thread's callbacks is
// let through completely; during the second half the timer component is destroyed. Every
// callback that arrives reaches Lua on the main thread, at most once, in each thread's order;
// the whole first half arrives; nothing arrives once the timer service is gone.

struct Record {
  std::string who;
  int seq;
  bool main;
};
std::mutex g_records_mutex;
std::vector<Record> g_records;

void Rec(const std::string& who, int seq) {
  std::lock_guard lock(g_records_mutex);
  g_records.push_back({who, seq, OnMainThread()});
}
size_t RecordCount() {
  std::lock_guard lock(g_records_mutex);
  return g_records.size();
}

TEST_F(RelayTest, StormOfCallbacksFromEightThreadsWhileTheTimerServiceGoesThread) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  constexpr int kHalf = kPerThread / 2;
  g_records.clear();
  luart::Module(state, "test").Function<&Rec>("rec");
  auto rewarded = std::make_shared<AppsFlyerRewardedVideoAdCallBack>();
  sdk->SetRewardedVideoAdListener(rewarded);
  luart::LuaTable holder = state.DoString("holder = {} return holder")[0].AsTable();
  holder.Set("native", native);
  holder.Set("rewarded", rewarded);
  state.DoString(R"(
    local n1 = function(u, p) test.rec(u, p) end
    local n2 = function(u, p) test.rec(u, p) end
    local r1 = function(e) local u, s = e:match('^(%w+):(%d+)$') test.rec(u, tonumber(s)) end
    local r2 = function(e) local u, s = e:match('^(%w+):(%d+)$') test.rec(u, tonumber(s)) end
    local frame = 0
    function swap()
      frame = frame + 1
      holder.native.OnAdVideoProgress_Lua = frame % 2 == 0 and n1 or n2
      holder.rewarded.OnRewardedVideoAdPlayStart_Lua = frame % 2 == 0 and r1 or r2
    end
    swap()
  )");
  luart::LuaFunction swap = state.GetFunction("swap");

  std::atomic<int> first_half_done{0};
  std::atomic<bool> go_on{false};
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string who = "t" + std::to_string(t);
      for (int i = 0; i < kPerThread; ++i) {
        if (i == kHalf) {
          first_half_done.fetch_add(1);
          while (!go_on.load()) std::this_thread::yield();
        }
        if (t % 2 == 0) native->onAdVideoProgress(who, i);
        else device::AttributionPlugin::Send("onRewardedVideoAdPlayStart", who + ":" + std::to_string(i));
      }
      finished.fetch_add(1);
    });
  }
  auto frame = [&] {
    swap.Call();
    engine.Step(0.0f);
  };
  // The first half, delivered completely.
  while (first_half_done.load() < kThreads) frame();
  for (int i = 0; i < 10 && RecordCount() < size_t{kThreads} * kHalf; ++i) frame();
  ASSERT_EQ(RecordCount(), size_t{kThreads} * kHalf);
  // The second half, with the timer service destroyed part-way.
  go_on.store(true);
  while (RecordCount() < size_t{kThreads} * kHalf + 2000 && finished.load() < kThreads) frame();
  engine::Destroy(timer);
  frame();  // destroyed at the end of this frame
  ASSERT_EQ(TimerManager::Instanse(), nullptr);
  const size_t at_destruction = RecordCount();
  while (finished.load() < kThreads) frame();
  for (auto& th : threads) th.join();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(RecordCount(), at_destruction);  // nothing after the timer service went

  std::map<std::string, int> last;
  std::map<std::string, int> first_half;
  bool all_main = true, ordered = true;
  for (const Record& r : g_records) {
    all_main = all_main && r.main;
    auto it = last.find(r.who);
    if (it != last.end() && r.seq <= it->second) ordered = false;
    last[r.who] = r.seq;
    if (r.seq < kHalf) ++first_half[r.who];
  }
  EXPECT_TRUE(all_main);
  EXPECT_TRUE(ordered);  // per thread: increasing, so none twice
  ASSERT_EQ(first_half.size(), size_t{kThreads});
  for (const auto& [who, n] : first_half) EXPECT_EQ(n, kHalf) << who;
  EXPECT_GT(at_destruction, size_t{kThreads} * kHalf);  // some of the second half got through
}

}  // namespace
}  // namespace AppFramework::testing
