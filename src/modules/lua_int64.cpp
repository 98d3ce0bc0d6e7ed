/*
 * Converts between Lua values and 64-bit patterns in both directions. readInteger picks a path by
 * the value's actual Lua type, and either path writes its result only when it returns Ok.
 * describeIntStatus words a failed status from the same arguments. The push functions choose
 * number or text by magnitude, so readInteger can read back what they push when asked for 64 bits
 * of the same signedness.
 */
#include "modules/lua_int64.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gh::luamod {
namespace {

IntStatus readNumber(double x, bool isSigned, int bits, uint64_t& out) {
  // Tested first so that NaN counts as out of range; it would otherwise fail the next test and be
  // reported as a fraction.
  if (!std::isfinite(x)) return IntStatus::OutOfRange;
  if (std::trunc(x) != x) return IntStatus::NotIntegral;
  if (isSigned) {
    const double limit = std::ldexp(1.0, bits - 1);  // exact power of two
    // The upper bound is exclusive because 2^63 - 1 has no exact double. The test must come before
    // the cast, which is undefined for a value that does not fit.
    if (x < -limit || x >= limit) return IntStatus::OutOfRange;
    out = static_cast<uint64_t>(static_cast<int64_t>(x));
  } else {
    const double limit = std::ldexp(1.0, bits);
    if (x < 0 || x >= limit) return IntStatus::OutOfRange;
    out = static_cast<uint64_t>(x);
  }
  return IntStatus::Ok;
}

// Decimal text: an optional "-" and at least one digit, nothing else.
IntStatus readDecimal(const char* s, size_t len, bool isSigned, uint64_t& out) {
  const char* end = s + len;
  bool negative = false;
  if (s != end && *s == '-') {
    negative = true;
    ++s;
  }
  if (s == end) return IntStatus::WrongType;
  // Checking every digit first makes an overlong number with trailing junk a WrongType, where
  // from_chars would report it as out of range.
  for (const char* p = s; p != end; ++p) {
    if (*p < '0' || *p > '9') return IntStatus::WrongType;
  }
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(s, end, magnitude);
  if (ec == std::errc::result_out_of_range) return IntStatus::OutOfRange;
  if (ec != std::errc() || ptr != end) return IntStatus::WrongType;
  constexpr uint64_t kSignBit = uint64_t{1} << 63;
  if (negative) {
    // "-0" is accepted for unsigned targets too, so it is handled before the sign is refused.
    if (magnitude == 0) {
      out = 0;
      return IntStatus::Ok;
    }
    if (!isSigned || magnitude > kSignBit) return IntStatus::OutOfRange;
    // Unsigned wraparound gives the two's complement: "-9223372036854775808" has magnitude 2^63,
    // and 0 - 2^63 is again 2^63, the bit pattern of the smallest int64.
    out = uint64_t{0} - magnitude;
    return IntStatus::Ok;
  }
  if (isSigned && magnitude >= kSignBit) return IntStatus::OutOfRange;
  out = magnitude;
  return IntStatus::Ok;
}


// Integers beyond 2^53 arrive as decimal strings, which a Lua number could not hold exactly.
template <class I>
void pushDecimal(lua_State* L, I value) {
  // The longest 64-bit decimal takes 20 characters, so the conversion cannot run out of room.
  // to_chars writes no terminating zero, hence the push by length.
  char text[24];
  auto [ptr, ec] = std::to_chars(text, text + sizeof text, value);
  (void)ec;
  lua_pushlstring(L, text, static_cast<size_t>(ptr - text));
}
}  // namespace

IntStatus readInteger(lua_State* L, int idx, bool isSigned, int bits, uint64_t& out) {
  switch (lua_type(L, idx)) {
    case LUA_TNUMBER: return readNumber(lua_tonumber(L, idx), isSigned, bits, out);
    case LUA_TSTRING: {
      if (bits != 64) return IntStatus::WrongType;
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return readDecimal(s, len, isSigned, out);
    }
    default: return IntStatus::WrongType;
  }
}

const char* describeIntStatus(IntStatus status, lua_State* L, int idx, bool isSigned, int bits, char* buf,
                              unsigned size) {
  const char* kind = isSigned ? (bits == 64 ? "int64" : "int32") : (bits == 64 ? "uint64" : "uint32");
  switch (status) {
    case IntStatus::Ok: std::snprintf(buf, size, "ok"); break;
    case IntStatus::WrongType:
      if (lua_type(L, idx) == LUA_TSTRING && bits == 64) {
        std::snprintf(buf, size, "%s expected, got a string that is not a decimal integer", kind);
      } else {
        std::snprintf(buf, size, "%s expected, got %s", kind, luaL_typename(L, idx));
      }
      break;
    case IntStatus::NotIntegral:
      std::snprintf(buf, size, "%s expected, got a number with a fraction", kind);
      break;
    case IntStatus::OutOfRange: std::snprintf(buf, size, "value out of range for %s", kind); break;
  }
  return buf;
}

void pushInt64(lua_State* L, int64_t value) {
  constexpr int64_t kExact = int64_t{1} << 53;
  // 2^53 + 1 is the first integer a double cannot hold, so 9007199254740993 goes out as text.
  if (value >= -kExact && value <= kExact) {
    lua_pushnumber(L, static_cast<double>(value));
    return;
  }
  pushDecimal(L, value);
}

void pushUInt64(lua_State* L, uint64_t value) {
  if (value <= uint64_t{1} << 53) {
    lua_pushnumber(L, static_cast<double>(value));
    return;
  }
  pushDecimal(L, value);
}

}  // namespace gh::luamod
