#pragma once
// The animator of an object: the stand-in plays no state machine; it keeps the parameters
// that scripts and components set (floats by id, triggers until reset) and records every
// call in order, so tests can see what was asked of it.
//
// Parameter ids come from names through StringToHash (the CRC-32 of the name's bytes, as a
// signed 32-bit number): the same name always gives the same id, so an id taken once at wake
// can be kept.
//
// Described as "Animator" (no fields; class_description.h). Main thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/component.h"

namespace engine {

class ClassTable;

class Animator final : public Component {
 public:
  std::string TypeName() const override { return "Animator"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Animator>(*this); }
  Animator() = default;
  Animator(const Animator& other) : Component(other) {}

  static int32_t StringToHash(std::string_view name);

  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  // 0 for a float never set.
  float GetFloat(int32_t id) const;
  void SetTrigger(int32_t id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int32_t id);
  // Set and not reset since.
  bool IsTriggerSet(int32_t id) const { return triggers_.count(id) != 0; }

  enum class CallKind { SetFloat, SetTrigger, ResetTrigger };
  struct Call {
    CallKind kind;
    int32_t id;
    float value;  // SetFloat's value, else 0
    bool operator==(const Call&) const = default;
  };
  // Every call since the component was made, in order.
  const std::vector<Call>& calls() const { return calls_; }

 private:
  std::map<int32_t, float> floats_;
  std::set<int32_t> triggers_;
  std::vector<Call> calls_;
};

void DescribeAnimator(ClassTable& table);

}  // namespace engine
