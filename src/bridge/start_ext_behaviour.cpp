#include "bridge/start_ext_behaviour.h"

#include "bridge/ext_behaviour.h"

namespace Extends {

StartExtBehaviour* StartExtBehaviour::getStartExtBehaviour(engine::GameObject* object) {
  return GetOrAddAwake<StartExtBehaviour>(object);
}

}  // namespace Extends
