#pragma once
// The engine's location service (the device's position), simulated.
//
// What the simulated device does is set by its configuration, which tests and the runner's
// device settings choose (Configure):
//   - enabled_by_user: whether the user allows location access (isEnabledByUser);
//   - initialization_seconds: game seconds from Start until the service comes up; status
//     reads Initializing until game time (Time::time, which stands still at time scale 0)
//     has advanced that far since Start, so it advances frame by frame with Engine::Step;
//   - fails: come up as Failed instead of Running;
//   - reading: the last location reading to report once the service has run.
//
// Status:
//   Stopped       before Start, and after Stop;
//   Initializing  from Start until initialization_seconds of game time have passed (with 0,
//                 Start comes up at once);
//   Running / Failed  afterwards, as `fails` says. Start while the user has not enabled
//                 location access fails at once.
// Start while Initializing or Running changes nothing; Start after Failed or Stopped starts
// again. lastData() is the configured reading once the service has been Running since the
// last Reset (so it still reads after a successful query stopped the service), and all zeros
// before. Changing the configuration while running takes effect at once for the reading and
// for the next Start for everything else.
//
// One service for the process, like the engine's other static services: Current(). Reset()
// (tests, or a runner starting another run) restores the default configuration (enabled,
// comes up at once, running, a zero reading) and stops it.
//
// Main thread only, like the rest of the engine.
namespace engine {

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

// "Stopped", "Initializing", "Running", "Failed".
const char* LocationServiceStatusName(LocationServiceStatus status);

// One reading: degrees, meters, and seconds since 1970 (timestamp).
struct LocationInfo {
  float latitude = 0;
  float longitude = 0;
  float altitude = 0;
  float horizontalAccuracy = 0;
  float verticalAccuracy = 0;
  double timestamp = 0;

  bool operator==(const LocationInfo&) const = default;
};

class ClassTable;
// Describes the record LocationInfo (read-only for scripts; class_description.h).
void DescribeLocationInfo(ClassTable& table);

class LocationService {
 public:
  struct Config {
    bool enabled_by_user = true;
    float initialization_seconds = 0;
    bool fails = false;
    LocationInfo reading;
  };

  static LocationService& Current();
  // Restores the default configuration and stops the service.
  static void Reset();

  // ---- what scripts and managers use
  bool isEnabledByUser() const { return config_.enabled_by_user; }
  LocationServiceStatus status() const;
  // The arguments are accepted for the engine's interface; the simulation ignores them.
  void Start(float desired_accuracy_meters = 10.0f, float update_distance_meters = 10.0f);
  void Stop();
  LocationInfo lastData() const;

  // ---- what tests and the runner use
  const Config& config() const { return config_; }
  void Configure(const Config& config) { config_ = config; }
  // How many times Start and Stop were called since the last Reset.
  int startCount() const { return start_count_; }
  int stopCount() const { return stop_count_; }

 private:
  LocationService() = default;
  // Moves Initializing on to Running or Failed once its time has come.
  void Advance() const;

  Config config_;
  mutable LocationServiceStatus status_ = LocationServiceStatus::Stopped;
  mutable bool has_run_ = false;
  double ready_at_ = 0;  // game time at which Initializing ends
  bool will_fail_ = false;
  int start_count_ = 0;
  int stop_count_ = 0;
};

}  // namespace engine
