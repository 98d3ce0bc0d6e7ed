/*
 * Answers static time queries from whichever engine is current at the moment of the call. Most
 * getters read that engine's TimeState through one shared lookup, while the real-time getters and
 * both setters go to the engine itself.
 */
#include "platform/engine/objects/time.h"

#include "platform/engine/objects/engine.h"

namespace engine {
namespace {
const TimeState& Now() {
  // Handing out a default-constructed state lets the getters skip a null check; its member
  // defaults are the values seen when no engine runs.
  static const TimeState idle;
  Engine* e = Engine::Current();
  return e ? e->time() : idle;
}
}  // namespace

float Time::deltaTime() {
  const TimeState& t = Now();
  return t.in_fixed_step ? t.fixed_delta_time : t.delta_time;
}
float Time::unscaledDeltaTime() { return Now().unscaled_delta_time; }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const TimeState& t = Now();
  // The switch sits in the double version, and time() narrows its result, so both follow the same
  // clock.
  return t.in_fixed_step ? t.fixed_time : t.time;
}
float Time::unscaledTime() { return static_cast<float>(Now().unscaled_time); }
float Time::fixedTime() { return static_cast<float>(Now().fixed_time); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
  Engine* e = Engine::Current();
  return e ? e->realtimeSinceStartup() : 0.0;
}
float Time::timeScale() { return Now().time_scale; }
void Time::set_timeScale(float scale) {
  if (Engine* e = Engine::Current()) e->set_timeScale(scale);
}
float Time::fixedDeltaTime() { return Now().fixed_delta_time; }
void Time::set_fixedDeltaTime(float seconds) {
  if (Engine* e = Engine::Current()) e->set_fixedDeltaTime(seconds);
}
int Time::frameCount() { return static_cast<int>(Now().frame_count); }
bool Time::inFixedTimeStep() { return Now().in_fixed_step; }

}  // namespace engine
