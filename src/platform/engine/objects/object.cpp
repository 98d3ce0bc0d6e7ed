/*
 * Gives each object a process-wide number and a shared control block, whose pointer the destructor
 * clears so that handles turn empty.
 */
#include "platform/engine/objects/object.h"

namespace engine {
namespace {
std::atomic<int64_t> g_next_instance_id{1};
}

Object::Object(std::string name)
    : name_(std::move(name)),
      instance_id_(g_next_instance_id.fetch_add(1, std::memory_order_relaxed)),
      control_(std::make_shared<ObjectControl>()) {
  control_->object = this;
}

Object::~Object() { control_->object = nullptr; }

}  // namespace engine
