/*
 * Wakes components on inactive objects by a short stay at the scene root, and supplies the class
 * names and frame batching that bridge components share.
 */
#include "bridge/ext_behaviour.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/objects/engine.h"
#include "platform/lua/frame_call_batch.h"

namespace Extends {

void WakeUp(engine::GameObject* object) {
  engine::Handle<engine::Transform> parent(object->transform()->parent());
  bool was_off = !object->activeSelf();
  if (was_off) object->SetActive(true);
  object->transform()->SetParent(nullptr, false);
  // Switched off while still a root, so the object returns to its parent with its own switch as it
  // was.
  if (was_off) object->SetActive(false);
  object->transform()->SetParent(parent.get(), false);
}

std::string ComponentClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Cuts after the last scope: "Extends::AnimationExt" gives "AnimationExt".
  size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

void ShareFrameCallBatch(const engine::Component* component) {
  if (engine::Engine* e = component->engine()) e->Service<luart::FrameCallBatch>();
}

}  // namespace Extends
