#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/particle_system.h"

#include <cmath>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/time.h"

namespace engine {

bool SendAnimationEvent(GameObject* object, const AnimationEvent& event) {
  if (!object || !object->engine()) return false;
  bool taken = false;
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  object->engine()->SendToComponents(object, "an animation event", [&](Component& c) {
    if (auto* r = dynamic_cast<AnimationEventReceiver*>(&c))
      if (r->ReceiveAnimationEvent(event)) taken = true;
    // A public method without arguments registered for scene files (persistent_call.h).
    if (const ComponentType* type = registry.TypeOf(c)) {
      auto method = type->methods.find(event.functionName);
      if (method != type->methods.end()) {
        taken = true;
        method->second(c);
      }
    }
  });
  if (!taken)
    Log::Warning("AnimationEvent '" + event.functionName + "' on '" + object->name() + "' has no receiver");
  return taken;
}

void Animation::Play() {
  playing_ = true;
  fresh_ = true;
  time_ = 0;
}
void Animation::Stop() { playing_ = false; }

void Animation::Start() {
  if (playAutomatically) Play();
}

void Animation::Update() {
  if (!playing_) return;
  float from = time_;
  bool first = fresh_;
  fresh_ = false;
  float to = time_ + Time::deltaTime();
  float len = std::isfinite(length) && length > 0 ? length : 0;
  // Events are sent from a copy: a receiver may change the list.
  std::vector<AnimationEvent> clip = events;
  Handle<Component> self(this);
  auto send_range = [&](float lo, float hi, bool include_lo) {
    for (const AnimationEvent& e : clip) {
      if (!self) return;
      if ((include_lo ? e.time >= lo : e.time > lo) && e.time <= hi) SendAnimationEvent(gameObject(), e);
    }
  };
  if (!loop || len == 0) {
    send_range(from, std::min(to, len), first);
    time_ = std::min(to, len);
    if (time_ >= len) playing_ = false;
    return;
  }
  // A long frame passes through the loop at most a few times; more would only repeat events.
  for (int turn = 0; turn < 4 && to > len; ++turn) {
    send_range(from, len, first);
    first = true;
    from = 0;
    to -= len;
  }
  if (to > len) to = std::fmod(to, len);
  send_range(from, to, first);
  time_ = to;
}

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animation>("Animation")
      .Field("length", &Animation::length)
      .Field("loop", &Animation::loop)
      .Field("playAutomatically", &Animation::playAutomatically)
      .Setter("events", [](Animation& a, const nlohmann::json& v, SceneContext& context) {
        if (!v.is_array()) throw FieldError("expected an array of events");
        a.events.clear();
        for (const auto& e : v) {
          if (!e.is_object()) throw FieldError("expected an array of events");
          AnimationEvent ev;
          if (e.contains("time")) ev.time = scene_detail::Number(e["time"]);
          if (e.contains("functionName")) scene_detail::Read(ev.functionName, e["functionName"], context);
          if (e.contains("stringParameter")) scene_detail::Read(ev.stringParameter, e["stringParameter"], context);
          if (e.contains("intParameter")) scene_detail::Read(ev.intParameter, e["intParameter"], context);
          if (e.contains("floatParameter")) ev.floatParameter = scene_detail::Number(e["floatParameter"]);
          a.events.push_back(std::move(ev));
        }
      });
  registry.Register<ParticleSystem>("ParticleSystem")
      .Setter("startLifetime",
              [](ParticleSystem& p, const nlohmann::json& v, SceneContext&) {
                p.main.startLifetime.constant = scene_detail::Number(v);
              })
      .Setter("startLifetimeMode",
              [](ParticleSystem& p, const nlohmann::json& v, SceneContext&) {
                std::string m = v.is_string() ? v.get<std::string>() : "";
                using M = ParticleSystemCurveMode;
                if (m == "Constant") p.main.startLifetime.mode = M::Constant;
                else if (m == "Curve") p.main.startLifetime.mode = M::Curve;
                else if (m == "TwoCurves") p.main.startLifetime.mode = M::TwoCurves;
                else if (m == "TwoConstants") p.main.startLifetime.mode = M::TwoConstants;
                else throw FieldError("expected \"Constant\", \"Curve\", \"TwoCurves\" or \"TwoConstants\"");
              })
      .Setter("duration",
              [](ParticleSystem& p, const nlohmann::json& v, SceneContext&) { p.main.duration = scene_detail::Number(v); })
      .Setter("loop",
              [](ParticleSystem& p, const nlohmann::json& v, SceneContext& c) { scene_detail::Read(p.main.loop, v, c); })
      .Setter("emission", [](ParticleSystem& p, const nlohmann::json& v, SceneContext& c) {
        scene_detail::Read(p.emission.enabled, v, c);
      });
}

}  // namespace engine
