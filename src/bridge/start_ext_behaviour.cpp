/*
 * Fetches an object's StartExtBehaviour through the shared get-or-add helper, and describes the
 * class as a component under the script module Extends.
 */
#include "bridge/start_ext_behaviour.h"

#include "bridge/ext_behaviour.h"
#include "platform/engine/objects/class_description.h"

namespace Extends {

StartExtBehaviour* StartExtBehaviour::getStartExtBehaviour(engine::GameObject* object) {
  return GetOrAddAwake<StartExtBehaviour>(object);
}

void DescribeStartExtBehaviour(engine::ClassTable& table) {
  table.Describe<StartExtBehaviour, engine::Component>("StartExtBehaviour").ScriptModule("Extends");
}

}  // namespace Extends
