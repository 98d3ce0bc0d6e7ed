#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/particle_system.h"

#include <cmath>
#include <optional>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/named_call.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/time.h"

namespace engine {

namespace {

// The argument an animation event gives a method of that parameter type: its text, whole
// number or number; nullopt for a parameter of another kind (the method does not take
// animation events).
std::optional<Value> AnimationArgument(const ValueType& param, const AnimationEvent& event) {
  switch (param.kind) {
    case ValueKind::None: return Value();
    case ValueKind::String: return Value(event.stringParameter);
    case ValueKind::Int:
    case ValueKind::Long:
    case ValueKind::Enum: return ConvertArgument(param, Value(event.intParameter));
    case ValueKind::Float:
    case ValueKind::Double: return ConvertArgument(param, Value(event.floatParameter));
    default: return std::nullopt;
  }
}

}  // namespace

bool SendAnimationEvent(GameObject* object, const AnimationEvent& event) {
  if (!object || !object->engine()) return false;
  bool taken = false;
  const ClassTable& table = ClassTable::Instance();
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  object->engine()->SendToComponents(object, "an animation event", [&](Component& c) {
    // A described method of the component's class (class_description.h).
    NamedCall call = FindNamedCall(table.DescriptionOf(c), event.functionName, /*properties=*/false);
    if (call) {
      if (std::optional<Value> argument = AnimationArgument(call.param(), event)) {
        taken = true;
        call.Call(c, *argument);
      }
      return;
    }
    // A method without arguments registered for scene files (scene_reader.h).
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

namespace {

void ReadEvents(Animation& a, const nlohmann::json& v, SceneContext& context) {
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
}

bool Emission(const ParticleSystem& p) { return p.emission.enabled; }
void SetEmission(ParticleSystem& p, bool on) { p.emission.enabled = on; }
float StartLifetime(const ParticleSystem& p) { return p.main.startLifetime.constant; }
void SetStartLifetime(ParticleSystem& p, float seconds) { p.main.startLifetime.constant = seconds; }
ParticleSystemCurveMode StartLifetimeMode(const ParticleSystem& p) { return p.main.startLifetime.mode; }
void SetStartLifetimeMode(ParticleSystem& p, ParticleSystemCurveMode mode) { p.main.startLifetime.mode = mode; }
float Duration(const ParticleSystem& p) { return p.main.duration; }
void SetDuration(ParticleSystem& p, float seconds) { p.main.duration = seconds; }
bool Loop(const ParticleSystem& p) { return p.main.loop; }
void SetLoop(ParticleSystem& p, bool loop) { p.main.loop = loop; }

}  // namespace

void DescribeAnimationClasses(ClassTable& table) {
  table.Describe<Animation, Component>("Animation")
      .Property<&Animation::length, &Animation::length>("length", kSaved)
      .Property<&Animation::loop, &Animation::loop>("loop", kSaved)
      .Property<&Animation::playAutomatically, &Animation::playAutomatically>("playAutomatically", kSaved)
      .Property<&Animation::isPlaying>("isPlaying")
      .Property<&Animation::time>("time")
      .SceneField("events", &ReadEvents)
      .Method<&Animation::Play>("Play")
      .Method<&Animation::Stop>("Stop");
  using M = ParticleSystemCurveMode;
  table.Enum<M>("ParticleSystemCurveMode")
      .Value("Constant", M::Constant)
      .Value("Curve", M::Curve)
      .Value("TwoCurves", M::TwoCurves)
      .Value("TwoConstants", M::TwoConstants);
  table.Describe<ParticleSystem, Component>("ParticleSystem")
      .Property<&Emission, &SetEmission>("emissionEnabled", kSaved)
      .Property<&StartLifetime, &SetStartLifetime>("startLifetime", kSaved | kScriptReadOnly)
      .Property<&StartLifetimeMode, &SetStartLifetimeMode>("startLifetimeMode", kSaved | kNoScript)
      .Property<&Duration, &SetDuration>("duration", kSaved | kNoScript)
      .Property<&Loop, &SetLoop>("loop", kSaved | kNoScript);
}

}  // namespace engine
