/*
 * Exercises the process-wide log through its listeners. Lines written with the Log functions are
 * read back from a LogCapture or counted by a listener the test adds itself. Two tests use
 * threads, one for concurrent writers and one for a removal that races a delivery. Hand-added
 * listeners capture test locals by reference, so they are removed before those locals go out of
 * scope.
 */
#include "platform/engine/base/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Log, CaptureSeesEveryLevelInOrder) {
  LogCapture capture;
  Log::Info("a");
  Log::Warning("b");
  Log::Error("c");
  Log::Exception("d");
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[3].level, LogLevel::Exception);
  EXPECT_EQ(lines[2].text, "c");
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "b"));
  EXPECT_FALSE(capture.Contains(LogLevel::Error, "b"));
}

TEST(Log, ListenerMayLogAndRemoveItselfWithoutDeadlock) {
  LogCapture capture;
  int id = 0;
  int calls = 0;
  // The nested Info runs while the outer delivery is still in progress, so a plain lock held
  // across the callbacks would hang here. The nested text is not "first", so the recursion ends
  // after one level.
  id = Log::AddListener([&](const engine::LogLine& line) {
    ++calls;
    if (line.text == "first") Log::Info("from listener");
  });
  Log::Info("first");
  Log::RemoveListener(id);
  Log::Info("after");
  EXPECT_TRUE(capture.Contains("from listener"));
  EXPECT_EQ(calls, 2);  // "first" and its own nested line, not "after"
}

TEST(Log, ThreadsLogConcurrently) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) Log::Info("x");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(capture.Count(LogLevel::Info), 8u * 500u);
}

namespace {

// A listener removed while another thread runs it is not destroyed under that call:
// RemoveListener waits for it, and no call starts afterwards.
TEST(Log, RemovedListenerIsNeverRunningOnceRemoveReturnsThread) {
  // inside tells the test that the listener is running, and release lets it finish.
  std::atomic<bool> inside{false}, release{false};
  std::atomic<int> after{0};
  std::atomic<bool> removed{false};
  int id = Log::AddListener([&](const engine::LogLine& line) {
    // Counted before the text filter, so a late call with any text, such as "later", would show.
    if (removed.load()) after.fetch_add(1);
    if (line.text != "slow") return;
    inside.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  std::thread writer([] { Log::Info("slow"); });
  while (!inside.load()) std::this_thread::yield();
  std::atomic<bool> remove_returned{false};
  // Removal blocks until release is set, which this thread does further down, so it needs a thread
  // of its own.
  std::thread remover([&] {
    Log::RemoveListener(id);
    removed.store(true);
    remove_returned.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(remove_returned.load());  // waits for the call in flight
  release.store(true);
  writer.join();
  remover.join();
  Log::Info("later");
  EXPECT_EQ(after.load(), 0);
}

TEST(Log, StackTracesReachTheListeners) {
  LogCapture capture;
  Log::Write(LogLevel::Exception, "boom", "at Main:3");
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].stack_trace, "at Main:3");
}

}  // namespace
