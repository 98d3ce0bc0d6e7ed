#pragma once
// Members that events call by name (persistent_call.h, animation.h): a described method with
// no or one argument (class_description.h), or, where the caller allows it, a writable
// property, whose setter takes the one argument.
//
// The argument is converted to the member's parameter type: a value of that kind as it is,
// any number to any number kind (Int, Long, Float, Double; whole kinds truncate and saturate),
// a whole number to an enumeration that has it, and an object only when it is of the
// parameter's class (or absent).
#include <optional>
#include <string_view>

#include "platform/engine/objects/class_description.h"

namespace engine {

struct NamedCall {
  const MethodDescription* method = nullptr;
  const PropertyDescription* property = nullptr;

  explicit operator bool() const { return method || property; }
  // The argument's type; kind None when the member takes none.
  const ValueType& param() const;
  bool takes_argument() const { return param().kind != ValueKind::None; }
  // Calls it on `self` (an object of the member's class) with the converted argument; a
  // ValueError when the argument does not fit (the member's own exceptions pass).
  void Call(Object& self, const Value& argument = {}) const;
};

// The instance method of that name, or (with `properties`) the writable instance property;
// an empty NamedCall when the class has neither.
NamedCall FindNamedCall(const ClassDescription& description, std::string_view name, bool properties);

// The value converted to the type's kind as above; nullopt when it does not fit. Nothing
// (std::monostate) does not fit a type that takes a value.
std::optional<Value> ConvertArgument(const ValueType& type, const Value& value);

}  // namespace engine
