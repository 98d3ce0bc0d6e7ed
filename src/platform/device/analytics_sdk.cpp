/*
 * Keeps received events in one process-wide list behind one mutex, both built on first use;
 * Events() returns a copy, so a caller can walk it while other threads go on recording.
 */
#include "platform/device/analytics_sdk.h"

#include <mutex>

namespace device {
namespace {
std::mutex& Lock() {
  static std::mutex mutex;
  return mutex;
}
std::vector<TalkingDataGA::Event>& Received() {
  static std::vector<TalkingDataGA::Event> events;
  return events;
}
}  // namespace

void TalkingDataGA::OnEvent(const std::string& id, const Parameters& parameters) {
  std::lock_guard<std::mutex> lock(Lock());
  Received().push_back({id, parameters});
}

std::vector<TalkingDataGA::Event> TalkingDataGA::Events() {
  std::lock_guard<std::mutex> lock(Lock());
  return Received();
}

void TalkingDataGA::Reset() {
  std::lock_guard<std::mutex> lock(Lock());
  Received().clear();
}

}  // namespace device
