#include "platform/engine/objects/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"

namespace engine {

Component::Component() {
  // Set by GameObject::AddComponent while it constructs the component; taken by the first
  // component constructed, so that a component made inside another's constructor does not
  // pick it up.
  game_object_ = std::exchange(GameObject::t_constructing_owner, nullptr);
}

Component::Component(const Component& other)
    : Object(other), enabled_(other.enabled_), frame_callbacks_(other.frame_callbacks_) {
  game_object_ = std::exchange(GameObject::t_constructing_owner, nullptr);
}

Component::~Component() {
  for (auto& t : tasks_) {
    t->owner = nullptr;
    detail::StopTask(*t);
  }
}

const std::string& Component::name() const {
  return game_object_ ? game_object_->name() : Object::name();
}

void Component::set_name(std::string name) {
  if (game_object_)
    game_object_->set_name(std::move(name));
  else
    Object::set_name(std::move(name));
}

namespace {
std::string ShortClassName(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // Drop namespaces and enclosing classes: the last "::" outside template arguments.
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    char ch = full[i];
    if (ch == '<') ++depth;
    if (ch == '>') --depth;
    if (depth == 0 && ch == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}
}  // namespace

std::string Component::TypeName() const {
  // Demangling is slow; names are asked for often (logs, the binding layer).
  static std::mutex mutex;
  static std::unordered_map<std::type_index, std::string> names;
  std::type_index type(typeid(*this));
  std::lock_guard lock(mutex);
  auto it = names.find(type);
  if (it == names.end()) it = names.emplace(type, ShortClassName(typeid(*this))).first;
  return it->second;
}

Transform* Component::transform() const { return game_object_ ? game_object_->transform() : nullptr; }

Engine* Component::engine() const { return game_object_ ? game_object_->engine() : nullptr; }

void Component::set_enabled(bool enabled) {
  if (!has_enabled_flag_ || enabled_ == enabled) return;
  enabled_ = enabled;
  if (game_object_ && control()->object) game_object_->engine()->impl_->Refresh(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && game_object_ && game_object_->activeInHierarchy() && !destroying_;
}

bool Component::CompareTag(std::string_view tag) const { return game_object_ && game_object_->CompareTag(tag); }

TaskHandle Component::StartCoroutine(Task task) {
  if (!task.valid()) {
    Log::Error("StartCoroutine on '" + name() + "': no task given");
    return {};
  }
  if (!game_object_ || !game_object_->activeInHierarchy() || destroying_ || !control()->object) {
    Log::Error("Coroutine couldn't be started because the game object '" + name() + "' is inactive or destroyed");
    return {};  // `task` destroys the unstarted coroutine
  }
  Engine* e = game_object_->engine();
  // Finished tasks are dropped once the list has doubled since the last sweep, so starting
  // many tasks stays linear.
  if (tasks_.size() >= sweep_at_) {
    std::erase_if(tasks_, [](const auto& t) { return t->finished(); });
    sweep_at_ = std::max<size_t>(kFirstSweep, 2 * tasks_.size());
  }
  auto state = std::make_shared<detail::TaskState>();
  state->engine = e;
  state->owner = this;
  Task::Handle h = task.Release();
  h.promise().state = state.get();
  state->root = h;
  state->leaf = h;
  tasks_.push_back(state);
  e->impl_->tasks.push_back(state);
  e->impl_->ResumeTask(state);
  return TaskHandle(state);
}

void Component::StopCoroutine(const TaskHandle& task) {
  if (!task.state() || task.state()->owner != this) return;
  detail::StopTask(*task.state());
}

void Component::StopAllCoroutines() {
  // Copy: stopping runs destructors, which may start or stop tasks of this component.
  auto tasks = tasks_;
  for (auto& t : tasks) detail::StopTask(*t);
  std::erase_if(tasks_, [](const auto& t) { return t->finished(); });
}

size_t Component::runningCoroutineCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished(); }));
}

}  // namespace engine
