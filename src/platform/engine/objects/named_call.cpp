/*
 * Looks up a member by name in a class description, converts one argument to its parameter type
 * and calls it on an object. FindNamedCall sets either a method or a property, param() reads the
 * type from whichever is set, and Call runs the conversion before touching the member. An empty
 * NamedCall does nothing when called.
 */
#include "platform/engine/objects/named_call.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace engine {
namespace {

// param() returns a reference, so the case with neither member needs an object that outlives the
// call.
const ValueType kNoValue{};

// A number of any kind as a double; nullopt for anything else.
std::optional<double> AsNumber(const Value& value) {
  if (const auto* v = std::get_if<int32_t>(&value)) return *v;
  if (const auto* v = std::get_if<int64_t>(&value)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<float>(&value)) return *v;
  if (const auto* v = std::get_if<double>(&value)) return *v;
  return std::nullopt;
}

// Truncated towards zero and held to the integer's range; NaN is 0.
template <class I>
I Whole(const Value& value, double d) {
  // A 64-bit value is read directly because a double holds only 53 bits of precision:
  // 9007199254740993 would come through `d` as 9007199254740992.
  if (const auto* v = std::get_if<int64_t>(&value)) {
    if (*v < std::numeric_limits<I>::min()) return std::numeric_limits<I>::min();
    if (*v > std::numeric_limits<I>::max()) return std::numeric_limits<I>::max();
    return static_cast<I>(*v);
  }
  if (std::isnan(d)) return 0;
  // The limits are tested before the cast, as casting an out-of-range double to an integer is
  // undefined. For int32_t, 3e9 gives 2147483647 and -2.7 gives -2. The int64_t maximum rounds up
  // to 2^63 as a double, so >= is needed to catch that value.
  if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(d);
}

}  // namespace

const ValueType& NamedCall::param() const {
  if (method) return method->param;
  if (property) return property->type;
  return kNoValue;
}

void NamedCall::Call(Object& self, const Value& argument) const {
  Value converted;
  // A member without a parameter ignores whatever argument was passed.
  if (takes_argument()) {
    std::optional<Value> v = ConvertArgument(param(), argument);
    if (!v) {
      ValueKind got = KindOfValue(argument);
      throw ValueError("a value of type '" + std::string(got == ValueKind::Object ? "object" : KindName(got)) +
                       "' does not fit type '" + param().TypeName() + "'");
    }
    converted = std::move(*v);
  }
  if (method) Invoke(*method, self, converted);
  else if (property) SetValue(*property, self, converted);
}

NamedCall FindNamedCall(const ClassDescription& description, std::string_view name, bool properties) {
  NamedCall call;
  // A method wins over a property of the same name; a static method is passed over, and the
  // property is then still tried.
  if (const MethodDescription* m = description.FindMethod(name); m && !m->is_static) {
    call.method = m;
  } else if (properties) {
    if (const PropertyDescription* p = description.FindProperty(name); p && !p->is_static && p->set)
      call.property = p;
  }
  return call;
}

std::optional<Value> ConvertArgument(const ValueType& type, const Value& value) {
  if (type.kind == ValueKind::None || std::holds_alternative<std::monostate>(value)) return std::nullopt;
  std::optional<double> number = AsNumber(value);
  switch (type.kind) {
    case ValueKind::Int:
      if (number) return Value(Whole<int32_t>(value, *number));
      return std::nullopt;
    case ValueKind::Long:
      if (number) return Value(Whole<int64_t>(value, *number));
      return std::nullopt;
    case ValueKind::Float:
      if (number) return Value(static_cast<float>(*number));
      return std::nullopt;
    case ValueKind::Double:
      if (number) return Value(*number);
      return std::nullopt;
    case ValueKind::Enum: {
      // Unlike Int and Long, a fraction is refused rather than truncated: 2.0 becomes 2, 2.5 does
      // not fit. NaN fails too, as it never equals itself.
      if (!number || std::trunc(*number) != *number) return std::nullopt;
      int64_t n = Whole<int64_t>(value, *number);
      // Without an enumeration to check against, every whole number is accepted.
      if (type.enumeration && !type.enumeration->NameOf(n)) return std::nullopt;
      return Value(n);
    }
    case ValueKind::Object: {
      const auto* h = std::get_if<Handle<Object>>(&value);
      if (!h) return std::nullopt;
      // The class test needs a live object, so a handle whose get() is null fits any object type.
      if (h->get() && type.is && !type.is(*h->get())) return std::nullopt;
      return value;
    }
    default:
      // Every other kind takes only a value of its own kind.
      return KindOfValue(value) == type.kind ? std::optional<Value>(value) : std::nullopt;
  }
}

}  // namespace engine
