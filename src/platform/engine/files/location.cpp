/*
 * Simulates a position service as a small state machine driven by game time, with no timer or
 * callback behind it. Start records when and how initialization will end, and Advance applies that
 * outcome the next time a method needs the status. For this reason the methods that read or change
 * the status call Advance first.
 */
#include "platform/engine/files/location.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/time.h"

namespace engine {

const char* LocationServiceStatusName(LocationServiceStatus status) {
  switch (status) {
    case LocationServiceStatus::Stopped: return "Stopped";
    case LocationServiceStatus::Initializing: return "Initializing";
    case LocationServiceStatus::Running: return "Running";
    case LocationServiceStatus::Failed: return "Failed";
  }
  // Reached only by a value outside the enumerators.
  return "Stopped";
}

LocationService& LocationService::Current() {
  static LocationService service;
  return service;
}

void LocationService::Reset() {
  LocationService& service = Current();
  service = LocationService();
}

LocationServiceStatus LocationService::status() const {
  Advance();
  return status_;
}

void LocationService::Advance() const {
  if (status_ != LocationServiceStatus::Initializing || Time::timeAsDouble() < ready_at_) return;
  status_ = will_fail_ ? LocationServiceStatus::Failed : LocationServiceStatus::Running;
  // Stays set through Stop and later failures, which is what keeps lastData() reading afterwards.
  if (status_ == LocationServiceStatus::Running) has_run_ = true;
}

void LocationService::Start(float /*desired_accuracy_meters*/, float /*update_distance_meters*/) {
  ++start_count_;
  // An initialization that has already ended in failure must show as Failed here, or this call
  // would return as if it were still under way.
  Advance();
  if (status_ == LocationServiceStatus::Initializing || status_ == LocationServiceStatus::Running)
    return;
  if (!config_.enabled_by_user) {
    status_ = LocationServiceStatus::Failed;
    return;
  }
  // Copied now, so a Configure during initialization cannot change how this start ends.
  will_fail_ = config_.fails;
  // A negative or NaN time means "at once".
  double wait = config_.initialization_seconds > 0 ? config_.initialization_seconds : 0.0;
  // Started at game time 12.0 with 1.5 seconds to wait, the service comes up at 13.5.
  ready_at_ = Time::timeAsDouble() + wait;
  status_ = LocationServiceStatus::Initializing;
  // With no wait the time has already come, so the status moves on within this call.
  Advance();
}

void LocationService::Stop() {
  ++stop_count_;
  // Without this, a service that came up unobserved would be stopped before has_run_ is set, and
  // lastData() would stay zero.
  Advance();
  status_ = LocationServiceStatus::Stopped;
}

LocationInfo LocationService::lastData() const {
  Advance();
  return has_run_ ? config_.reading : LocationInfo{};
}

void DescribeLocationInfo(ClassTable& table) {
  table.Describe<LocationInfo>("LocationInfo")
      .Property<&LocationInfo::latitude>("latitude")
      .Property<&LocationInfo::longitude>("longitude")
      .Property<&LocationInfo::altitude>("altitude")
      .Property<&LocationInfo::horizontalAccuracy>("horizontalAccuracy")
      .Property<&LocationInfo::verticalAccuracy>("verticalAccuracy")
      .Property<&LocationInfo::timestamp>("timestamp");
}

}  // namespace engine
