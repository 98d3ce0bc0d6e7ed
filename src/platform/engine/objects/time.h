#pragma once
// Time as the running engine keeps it, and the static `Time` view of the current engine.
//
// Game time is scaled by timeScale and stands still at 0 (so do physics steps and
// WaitForSeconds); unscaled and real time always advance. Each Engine::Step(dt) advances
// game time by dt * timeScale and unscaled time by dt at the start of the frame, so after N
// frames of dt, time == N * dt * timeScale. Real time (realtimeSinceStartup) follows the frame
// times given to Step by default, which keeps tests deterministic; a runner that wants the
// wall clock installs one with Engine::set_real_clock.
//
// During a physics step, deltaTime reads fixedDeltaTime and time reads the physics clock
// (fixedTime), as scripts written for the engine expect.
//
// Without a running engine every value reads 0 (timeScale 1, fixedDeltaTime 0.02) and the
// setters do nothing.
#include <cstdint>

namespace engine {

struct TimeState {
  double time = 0;             // game time at the start of the current frame
  double unscaled_time = 0;
  double fixed_time = 0;       // game time of the last physics step
  double realtime = 0;         // real time at the start of the current frame (frame clock)
  float delta_time = 0;
  float unscaled_delta_time = 0;
  float time_scale = 1;
  float fixed_delta_time = 0.02f;
  int64_t frame_count = 0;     // frames begun; during frame N's callbacks it reads N
  bool in_fixed_step = false;
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  // Must be >= 0 and finite; other values are refused with an error line.
  static void set_timeScale(float scale);
  // The shortest physics step (0.1 ms) and the most steps one frame runs: a tiny step would
  // otherwise run millions of steps a frame and stall the frame loop.
  static constexpr float kMinFixedDeltaTime = 0.0001f;
  static constexpr int kMaxFixedStepsPerFrame = 100;
  static float fixedDeltaTime();
  // Must be finite and >= kMinFixedDeltaTime; other values are refused with an error line.
  static void set_fixedDeltaTime(float seconds);
  static int frameCount();
  static bool inFixedTimeStep();
};

}  // namespace engine
