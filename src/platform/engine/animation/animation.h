#pragma once
// Animation events.
//
// Animation events: an animation clip calls a function by name, with a text, an integer and a
// number, on the components of its object. SendAnimationEvent delivers one to every woken
// component of the object whose class description (class_description.h) has an instance
// method of that name taking nothing, a text (the event's text), a whole number (its
// integer) or a number (its number); a component of a type registered field by field for
// scene files has its method without arguments of that name called (scene_reader.h). When
// none takes it, a warning names the function, as the engine reports an event without
// receiver. The Animation component plays a clip of timed events on game time: each frame
// (Update) it sends the events whose time lies in the part of the clip the frame covered
// (after the previous frame's time, up to and including this one; a clip time of 0 is sent in
// the first frame); a looping clip starts again after `length`.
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
