#include "bridge/ext_behaviour.h"

#include "platform/engine/objects/engine.h"
#include "platform/lua/frame_call_batch.h"

namespace Extends {

void WakeUp(engine::GameObject* object) {
  engine::Handle<engine::Transform> parent(object->transform()->parent());
  bool was_off = !object->activeSelf();
  if (was_off) object->SetActive(true);
  object->transform()->SetParent(nullptr, false);
  if (was_off) object->SetActive(false);
  object->transform()->SetParent(parent.get(), false);
}

void ShareFrameCallBatch(const engine::Component* component) {
  if (engine::Engine* e = component->engine()) e->Service<luart::FrameCallBatch>();
}

}  // namespace Extends
