#pragma once
// Internal to the physics worlds (physics2d.cpp, physics3d.cpp): the pairs of colliders that
// touch after a physics step, and the enter / stay / exit events that follow from comparing
// them with the pairs of the step before.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/engine/objects/object.h"

namespace engine::detail {

// `Extra` is what the world keeps of a touching pair besides its colliders (contact points).
template <class C, class Extra>
class ContactPairs {
 public:
  enum class Phase { Enter, Stay, Exit };
  struct Pair {
    Handle<C> a, b;
    bool trigger = false;
    Extra extra{};
  };

  // Starts collecting the pairs of this step.
  void Begin() { current_.clear(); }
  void Touching(C* a, C* b, bool trigger, const Extra& extra) {
    auto key = a->instance_id() < b->instance_id() ? std::make_pair(a->instance_id(), b->instance_id())
                                                   : std::make_pair(b->instance_id(), a->instance_id());
    current_.emplace(key, Pair{Handle<C>(a), Handle<C>(b), trigger, extra});
  }
  // The events of this step: enter for the new pairs, stay for those that were there before,
  // then exit for the pairs of the step before that are gone. A pair whose kind changed
  // (trigger and solid) leaves as the old kind and enters as the new one.
  std::vector<std::pair<Phase, Pair>> End() {
    std::vector<std::pair<Phase, Pair>> events;
    events.reserve(current_.size());
    for (auto& [key, pair] : current_) {
      auto before = previous_.find(key);
      bool stays = before != previous_.end() && before->second.trigger == pair.trigger;
      events.emplace_back(stays ? Phase::Stay : Phase::Enter, pair);
    }
    for (auto& [key, pair] : previous_) {
      auto now = current_.find(key);
      if (now == current_.end() || now->second.trigger != pair.trigger) events.emplace_back(Phase::Exit, pair);
    }
    previous_.swap(current_);
    return events;
  }
  size_t size() const { return previous_.size(); }

 private:
  using Key = std::pair<int64_t, int64_t>;
  std::map<Key, Pair> current_, previous_;
};

}  // namespace engine::detail
