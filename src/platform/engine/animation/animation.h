#pragma once
// Animation events.
//
// Animation events: an animation clip calls a function by name, with a text, an integer and a
// number, on the components of its object. SendAnimationEvent delivers one: every woken
// component of the object that implements AnimationEventReceiver is offered it and says
// whether it has a function of that name, and a component whose type registered a method
// without arguments of that name for scene files (persistent_call.h) has it called; when none has, a warning names the function, as the
// engine reports an event without receiver. The Animation component plays a clip of timed
// events on game time: each frame (Update) it sends the events whose time lies in the part of
// the clip the frame covered (after the previous frame's time, up to and including this one;
// a clip time of 0 is sent in the first frame); a looping clip starts again after `length`.
//
// Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/component.h"

namespace engine {

class ClassTable;
class GameObject;

struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  int intParameter = 0;
  float floatParameter = 0;
};

class AnimationEventReceiver {
 public:
  // True when the component has a function named event.functionName (and ran it).
  virtual bool ReceiveAnimationEvent(const AnimationEvent& event) = 0;

 protected:
  ~AnimationEventReceiver() = default;
};

// Delivers one event to the object's receivers; false (and a warning) when none took it.
bool SendAnimationEvent(GameObject* object, const AnimationEvent& event);

class Animation final : public Component {
 public:
  std::string TypeName() const override { return "Animation"; }
  float length = 1;  // seconds
  bool loop = false;
  bool playAutomatically = true;
  std::vector<AnimationEvent> events;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool fresh_ = false;  // no frame of the clip has passed yet
  float time_ = 0;
};

// Describes (class_description.h) "Animation" (saved with the scene: length, loop,
// playAutomatically, the scene field events: [{time, functionName, stringParameter,
// intParameter, floatParameter}]; isPlaying, time, Play, Stop) and "ParticleSystem" (saved:
// emissionEnabled, startLifetime (read-only for scripts), startLifetimeMode "Constant" |
// "Curve" | "TwoCurves" | "TwoConstants", duration, loop).
void DescribeAnimationClasses(ClassTable& table);

}  // namespace engine
