// Messages from the native half reach the named object's registered methods.
#include "platform/engine/base/native_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/base/log.h"

namespace {

using engine::NativeMessages;

TEST(NativeMessages, DeliversByObjectAndMethodAndWarnsOtherwise) {
  engine::LogCapture log;
  std::string got;
  // Each handler appends its own number, so got records which registration ran, in what order and,
  // for the first, with what text. A missing text shows as "null".
  auto first = NativeMessages::Register("Receiver", {{"onA", [&](const std::optional<std::string>& t) { got += "1:" + t.value_or("null") + ";"; }}});
  auto second = NativeMessages::Register("Receiver", {{"onA", [&](const std::optional<std::string>&) { got += "2;"; }}});
  EXPECT_TRUE(NativeMessages::Send("Receiver", "onA", std::string("x")));
  EXPECT_TRUE(NativeMessages::Send("Receiver", "onA", std::nullopt));
  // An unknown method and an unknown object both return false, and the warnings tell them apart.
  EXPECT_FALSE(NativeMessages::Send("Receiver", "onB", std::string("x")));
  EXPECT_FALSE(NativeMessages::Send("Nobody", "onA", std::string("x")));
  EXPECT_EQ(got, "1:x;1:null;");  // the oldest registration
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SendMessage: Receiver has no method onB"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SendMessage: no object named Nobody"));
  // Dropping the handle ends the first registration, so the same send now falls to the second and
  // appends "2;".
  first.reset();
  EXPECT_TRUE(NativeMessages::Send("Receiver", "onA", std::string("x")));
  EXPECT_EQ(got, "1:x;1:null;2;");
}

TEST(NativeMessages, UnregisterWaitsForADeliveryOnAnotherThread) {
  std::atomic<bool> inside{false}, release{false}, unregistered{false};
  // The handler uses this test's locals by reference and spins until release, which keeps one
  // delivery in flight for as long as the test needs.
  auto reg = NativeMessages::Register("Slow", {{"on", [&](const std::optional<std::string>&) {
                                                 inside.store(true);
                                                 while (!release.load()) std::this_thread::yield();
                                               }}});
  // Send runs the handler before it returns, so calling it on this thread would spin forever.
  std::thread sender([] { NativeMessages::Send("Slow", "on", std::string()); });
  while (!inside.load()) std::this_thread::yield();
  std::thread remover([&] {
    // Has to wait for the running handler. The flag on the next line therefore stays false until
    // release is set.
    reg->Unregister();
    unregistered.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(unregistered.load());
  release.store(true);
  sender.join();
  remover.join();
  EXPECT_TRUE(unregistered.load());
}

}  // namespace
