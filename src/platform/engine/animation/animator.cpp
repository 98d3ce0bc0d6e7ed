#include "platform/engine/animation/animator.h"

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {

int32_t Animator::StringToHash(std::string_view name) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : name) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return static_cast<int32_t>(~crc);
}

void Animator::SetFloat(int32_t id, float value) {
  floats_[id] = value;
  calls_.push_back({CallKind::SetFloat, id, value});
}

float Animator::GetFloat(int32_t id) const {
  auto it = floats_.find(id);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetTrigger(int32_t id) {
  triggers_.insert(id);
  calls_.push_back({CallKind::SetTrigger, id, 0});
}

void Animator::ResetTrigger(int32_t id) {
  triggers_.erase(id);
  calls_.push_back({CallKind::ResetTrigger, id, 0});
}

void DescribeAnimator(ClassTable& table) { table.Describe<Animator, Component>("Animator"); }

}  // namespace engine
