// Integer values at the boundary between Lua 5.1 numbers (doubles) and the fixed-width
// integers of the wire format, shared by the pb and protobuf_c modules.
//
// Reading accepts an integral number inside the target range; for 64-bit targets it also
// accepts a decimal string ("-123", "18446744073709551615") so that values beyond 2^53 keep
// every bit. Pushing gives a number when the value is exact as a double (|v| <= 2^53) and
// its decimal string otherwise.
#pragma once

#include <cstdint>
#include <lua.hpp>

namespace gh::luamod {

enum class IntStatus { Ok, WrongType, NotIntegral, OutOfRange };

// Reads the value at `idx` as an integer of `bits` bits (32 or 64), signed or not. On Ok,
// `out` holds the value's two's complement bit pattern on 64 bits (a negative int32 is
// sign-extended). Never raises a Lua error.
IntStatus readInteger(lua_State* L, int idx, bool isSigned, int bits, uint64_t& out);

// A short English reason for a failed read ("integer expected, got string", ...), written to
// `buf` (at least 64 bytes) and returned.
const char* describeIntStatus(IntStatus status, lua_State* L, int idx, bool isSigned, int bits, char* buf,
                              unsigned size);

void pushInt64(lua_State* L, int64_t value);
void pushUInt64(lua_State* L, uint64_t value);

}  // namespace gh::luamod
