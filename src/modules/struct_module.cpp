// The `struct` Lua module: packs numbers and strings into binary strings and back. The format
// language is documented in lua_modules.h.
//
// Every function here raises errors with luaL_error / luaL_argerror and keeps no C++ object
// with a destructor alive while it does, so an error never skips a destructor.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "modules/lua_modules.h"

namespace {

constexpr int kMaxIntSize = 16;
constexpr int kMaxAlign =
    static_cast<int>(std::max({alignof(double), alignof(long long), alignof(long), alignof(void*)}));
constexpr bool kNativeLittle = std::endian::native == std::endian::little;

// Control options change these settings while a format is walked. Each call starts with a fresh
// one, and a change affects only the options after it; with align 1 no padding is added until a
// '!' raises it.
struct Header {
  bool little = kNativeLittle;
  int align = 1;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the digits at *fmt and moves the pointer past them, or returns `fallback` and leaves the
// pointer alone when there are none. That tells "c0" apart from a bare "c", which falls back to 1.
int readCount(lua_State* L, const char** fmt, int fallback) {
  if (!isDigit(**fmt)) return fallback;
  int value = 0;
  do {
    const int digit = *(*fmt)++ - '0';
    // Tested before multiplying, as signed overflow is undefined. After 214748364 the digit 7
    // still passes (2147483640 / 10 = 214748364) and gives INT32_MAX, while for 8 the limit is
    // 214748363 and the error is raised.
    if (value > (INT32_MAX - digit) / 10) luaL_error(L, "integral size overflow in format");
    value = value * 10 + digit;
  } while (isDigit(**fmt));
  return value;
}

// The byte size of the value an option stands for; 0 for options without a fixed size
// (s, c0) and for the control options.
size_t optionSize(lua_State* L, char opt, const char** fmt) {
  switch (opt) {
    case 'b':
    case 'B': return 1;
    case 'h':
    case 'H': return sizeof(short);
    case 'l':
    case 'L': return sizeof(long);
    case 'T': return sizeof(size_t);
    case 'f': return sizeof(float);
    case 'd': return sizeof(double);
    case 'x': return 1;
    case 'c': return static_cast<size_t>(readCount(L, fmt, 1));
    case 'i':
    case 'I': {
      const int size = readCount(L, fmt, static_cast<int>(sizeof(int)));
      if (size < 1 || size > kMaxIntSize) {
        luaL_error(L, "integral size %d is out of limits [1,%d]", size, kMaxIntSize);
      }
      return static_cast<size_t>(size);
    }
    default: return 0;
  }
}

// Padding bytes needed before a value of `size` bytes at offset `pos`.
size_t padding(lua_State* L, size_t pos, const Header& h, char opt, size_t size) {
  if (size == 0 || opt == 'c') return 0;
  // A value is aligned to its own size, capped by the '!' setting. Under "!8" an i3 asks for
  // alignment 3 and is refused below, whereas with the default of 1 it passes without padding.
  const size_t align = std::min(size, static_cast<size_t>(h.align));
  if (align <= 1) return 0;
  if (!std::has_single_bit(align)) {
    luaL_error(L, "format asks for alignment %d, which is not a power of 2", static_cast<int>(align));
  }
  // Distance to the next multiple of align; the outer mask turns a full step into 0. For align 4,
  // pos 5 gives (4 - 1) & 3 = 3 and pos 8 gives (4 - 0) & 3 = 0.
  return (align - (pos & (align - 1))) & (align - 1);
}

void controlOption(lua_State* L, char opt, const char** fmt, Header& h) {
  switch (opt) {
    case ' ': return;
    case '>': h.little = false; return;
    case '<': h.little = true; return;
    case '=': h.little = kNativeLittle; return;
    case '!': {
      const int align = readCount(L, fmt, kMaxAlign);
      if (align < 1 || !std::has_single_bit(static_cast<unsigned>(align))) {
        luaL_error(L, "alignment %d is not a power of 2", align);
      }
      h.align = align;
      return;
    }
    default: {
      const char text[2] = {opt, '\0'};
      luaL_argerror(L, 1, lua_pushfstring(L, "invalid format option '%s'", text));
    }
  }
}

// Reorders the native bytes of a float or double to the requested byte order.
void toOrder(unsigned char* bytes, size_t size, bool little) {
  if (little != kNativeLittle) std::reverse(bytes, bytes + size);
}

// Appends a float or double in the requested byte order.
template <class F>
void packFloat(luaL_Buffer* b, F value, bool little) {
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  toOrder(bytes, sizeof value, little);
  luaL_addlstring(b, reinterpret_cast<const char*>(bytes), sizeof value);
}

// Reads a float or double stored in the given byte order.
template <class F>
F unpackFloat(const unsigned char* data, bool little) {
  unsigned char bytes[sizeof(F)];
  std::memcpy(bytes, data, sizeof bytes);
  toOrder(bytes, sizeof bytes, little);
  F value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void packInteger(lua_State* L, luaL_Buffer* b, int arg, bool little, size_t size) {
  const double n = luaL_checknumber(L, arg);
  // Accepts -2^63 up to just below 2^64, the signed and unsigned 64-bit ranges together, whatever
  // the option's size or sign. Narrow options then keep the low bytes: 300 packed as 'b' is 0x12C
  // and stores 0x2C.
  if (!std::isfinite(n) || n < -0x1p63 || n >= 0x1p64) luaL_argerror(L, arg, "number out of integer range");
  const double whole = std::trunc(n);
  // Converting a negative double straight to an unsigned type is undefined, so it goes through
  // int64_t to get its two's complement bits.
  const uint64_t value =
      whole < 0 ? static_cast<uint64_t>(static_cast<int64_t>(whole)) : static_cast<uint64_t>(whole);
  const unsigned char fill = whole < 0 ? 0xff : 0x00;
  unsigned char bytes[kMaxIntSize];
  for (size_t i = 0; i < size; ++i) {  // least significant first
    // Shifting a 64-bit value by 64 or more is undefined, so bytes past the eighth repeat the sign
    // instead.
    bytes[i] = i < 8 ? static_cast<unsigned char>(value >> (8 * i)) : fill;
  }
  if (!little) std::reverse(bytes, bytes + size);
  luaL_addlstring(b, reinterpret_cast<const char*>(bytes), size);
}

double unpackInteger(lua_State* L, const unsigned char* data, bool little, bool isSigned, size_t size) {
  unsigned char bytes[kMaxIntSize];
  std::memcpy(bytes, data, size);
  if (!little) std::reverse(bytes, bytes + size);  // now least significant first
  uint64_t value = 0;
  const size_t low = std::min<size_t>(size, 8);
  for (size_t i = 0; i < low; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  if (size < 8) {
    // Copies the sign bit into the missing high bytes: FE FF as a signed 2-byte value reads
    // 0xFFFE, becomes 0xFFFFFFFFFFFFFFFE and returns -2. Eight bytes need no extension, and a
    // shift by 64 would be undefined.
    if (isSigned && (bytes[size - 1] & 0x80)) value |= ~uint64_t{0} << (8 * size);
  } else if (size > 8) {
    // Wider than 64 bits: the extra bytes must only repeat the sign (or be zero).
    const bool negative = isSigned && (bytes[7] & 0x80);
    const unsigned char fill = negative ? 0xff : 0x00;
    for (size_t i = 8; i < size; ++i) {
      if (bytes[i] != fill)
        luaL_error(L, "%d-byte integer does not fit into a Lua number", static_cast<int>(size));
    }
  }
  return isSigned ? static_cast<double>(static_cast<int64_t>(value)) : static_cast<double>(value);
}

int structPack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h;
  int arg = 2;
  size_t total = 0;
  luaL_Buffer b;
  // A luaL_Buffer may keep pieces on the Lua stack while it is filled, so from here arguments are
  // reached by their fixed index `arg`, not relative to the top.
  luaL_buffinit(L, &b);
  while (*fmt != '\0') {
    const char opt = *fmt++;
    size_t size = optionSize(L, opt, &fmt);
    const size_t pad = padding(L, total, h, opt, size);
    for (size_t i = 0; i < pad; ++i) luaL_addchar(&b, '\0');
    total += pad;
    switch (opt) {
      case 'b':
      case 'B':
      case 'h':
      case 'H':
      case 'l':
      case 'L':
      case 'T':
      case 'i':
      case 'I': packInteger(L, &b, arg++, h.little, size); break;
      case 'x': luaL_addchar(&b, '\0'); break;
      case 'f': {
        const double n = luaL_checknumber(L, arg);
        // Converting a finite double beyond the float range is undefined, so it is refused;
        // infinities and NaN go through.
        if (std::isfinite(n) && std::fabs(n) > std::numeric_limits<float>::max()) {
          luaL_argerror(L, arg, "number out of float range");
        }
        ++arg;
        packFloat(&b, static_cast<float>(n), h.little);
        break;
      }
      case 'd': packFloat(&b, static_cast<double>(luaL_checknumber(L, arg++)), h.little); break;
      case 'c':
      case 's': {
        size_t len = 0;
        const char* s = luaL_checklstring(L, arg, &len);
        // s and c0 take the whole string. For c with a count, a longer string is cut to its first
        // `size` bytes and a shorter one is refused.
        if (size == 0) size = len;
        if (len < size) luaL_argerror(L, arg, "string too short");
        if (opt == 's' && std::memchr(s, '\0', len) != nullptr) {
          // unpack would stop at the first zero and lose the rest.
          luaL_argerror(L, arg, "string contains zeros");
        }
        ++arg;
        luaL_addlstring(&b, s, size);
        if (opt == 's') {
          luaL_addchar(&b, '\0');
          // Counts the terminator, so that `total` keeps matching the bytes written and later
          // padding comes out right.
          ++size;
        }
        break;
      }
      default: controlOption(L, opt, &fmt, h);
    }
    total += size;
  }
  luaL_pushresult(&b);
  return 1;
}

int structUnpack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  size_t length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 2, &length));
  const lua_Number start = luaL_optnumber(L, 3, 1);
  // Positions are 1-based, and length + 1 is valid: it means nothing is left to read. The negated
  // form also rejects NaN, for which both comparisons are false.
  if (!(start >= 1 && start <= static_cast<lua_Number>(length) + 1) || std::trunc(start) != start) {
    luaL_argerror(L, 3, "initial position out of string");
  }
  size_t pos = static_cast<size_t>(start) - 1;
  Header h;
  // Drops the start position and any extra arguments, so results begin at index 3; the c0 check
  // and the returned count both rely on that.
  lua_settop(L, 2);
  while (*fmt != '\0') {
    const char opt = *fmt++;
    size_t size = optionSize(L, opt, &fmt);
    // Alignment counts from the start of the data string, not from the start position given.
    pos += padding(L, pos, h, opt, size);
    // Padding may have moved pos past the end; testing that first keeps the unsigned length - pos
    // from wrapping around.
    if (pos > length || size > length - pos) luaL_argerror(L, 2, "data string too short");
    // One slot for this option's result and one for the final position pushed after the loop.
    luaL_checkstack(L, 2, "too many results");
    switch (opt) {
      case 'b':
      case 'B':
      case 'h':
      case 'H':
      case 'l':
      case 'L':
      case 'T':
      case 'i':
      case 'I': {
        const bool isSigned = opt >= 'a' && opt <= 'z';
        lua_pushnumber(L, unpackInteger(L, data + pos, h.little, isSigned, size));
        break;
      }
      case 'x': break;
      case 'f': lua_pushnumber(L, unpackFloat<float>(data + pos, h.little)); break;
      case 'd': lua_pushnumber(L, unpackFloat<double>(data + pos, h.little)); break;
      case 'c': {
        if (size == 0) {
          // The length is the value read just before; it is consumed.
          if (lua_gettop(L) <= 2 || lua_type(L, -1) != LUA_TNUMBER) {
            luaL_error(L, "format 'c0' needs a previous size");
          }
          const lua_Number n = lua_tonumber(L, -1);
          if (!(n >= 0 && n <= static_cast<lua_Number>(length - pos)) || std::trunc(n) != n) {
            luaL_argerror(L, 2, "data string too short");
          }
          size = static_cast<size_t>(n);
          // The length must not appear among the results: "Bc0" on "\3abcd" pushes 3, replaces it
          // with "abc" and returns "abc" and 5.
          lua_pop(L, 1);
        }
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), size);
        break;
      }
      case 's': {
        const void* end = std::memchr(data + pos, '\0', length - pos);
        if (end == nullptr) luaL_error(L, "unfinished string in data");
        const size_t len = static_cast<size_t>(static_cast<const unsigned char*>(end) - (data + pos));
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), len);
        size = len + 1;
        break;
      }
      default: controlOption(L, opt, &fmt, h);
    }
    pos += size;
  }
  // The 1-based position of the first unread byte, which a next unpack call can take as its third
  // argument.
  lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
  return lua_gettop(L) - 2;
}

int structSize(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h;
  size_t total = 0;
  while (*fmt != '\0') {
    const char opt = *fmt++;
    const size_t size = optionSize(L, opt, &fmt);
    total += padding(L, total, h, opt, size);
    // These also have size 0, so they must be caught before the control options, which would
    // report them as invalid.
    if (opt == 's' || (opt == 'c' && size == 0)) {
      luaL_argerror(L, 1, "options 'c0' and 's' have no fixed size");
    }
    if (size == 0) controlOption(L, opt, &fmt, h);
    total += size;
  }
  lua_pushnumber(L, static_cast<lua_Number>(total));
  return 1;
}

const luaL_Reg kStructFunctions[] = {
    {"pack", structPack},
    {"unpack", structUnpack},
    {"size", structSize},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_struct(lua_State* L) {
  luaL_register(L, "struct", kStructFunctions);
  return 1;
}
