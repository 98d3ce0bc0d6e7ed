#pragma once
// StartExtBehaviour: tells scripts when its object starts, becomes enabled and becomes
// disabled, through three listener lists (listener_list.h):
//   mStartListeners      once, before the component's first frame (after its first enabling)
//   mOnEnableListeners   each time it becomes enabled on an active object (also right after it
//                        was added to an active object, and when its object is activated again)
//   mOnDisableListeners  each time it becomes disabled or its object inactive, and when an
//                        enabled component is destroyed
// A Lua error in a listener ends that raise (the listeners after it are not called) and is
// logged by the engine as an error of the lifecycle step. getStartExtBehaviour gets or adds
// the component with the wake-up step (ext_behaviour.h); the brief activation passes no frame,
// so it does not start the component, and its lists are still empty then.
#include <string>

#include "bridge/listener_list.h"
#include "platform/engine/objects/component.h"

namespace engine {
class ClassTable;
class GameObject;
}

namespace Extends {

class StartExtBehaviour : public engine::Component {
 public:
  std::string TypeName() const override { return "StartExtBehaviour"; }
  static StartExtBehaviour* getStartExtBehaviour(engine::GameObject* object);

  ListenerList mStartListeners;
  ListenerList mOnEnableListeners;
  ListenerList mOnDisableListeners;

 protected:
  void Start() override { mStartListeners.Raise(); }
  void OnEnable() override { mOnEnableListeners.Raise(); }
  void OnDisable() override { mOnDisableListeners.Raise(); }
};

// Describes StartExtBehaviour (no saved fields) in the class table.
void DescribeStartExtBehaviour(engine::ClassTable& table);

}  // namespace Extends
