// The `pb` Lua module: protocol-buffer wire-format helpers that encode and decode one value at
// a time, plus an append buffer. The API is documented in lua_modules.h.
//
// Errors are raised with luaL_error / luaL_argerror; no C++ object with a destructor is alive
// when that happens. The buffer's storage is plain malloc memory released by its __gc.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "modules/lua_int64.h"
#include "modules/lua_modules.h"

namespace {

using gh::luamod::IntStatus;

constexpr const char* kIoStringType = "gh.pb.iostring";
constexpr size_t kMaxVarintBytes = 10;

enum Kind {
  kInt32,
  kInt64,
  kUInt32,
  kUInt64,
  kSInt32,
  kSInt64,
  kBool,
  kEnum,
  kFixed32,
  kFixed64,
  kSFixed32,
  kSFixed64,
  kFloat,
  kDouble,
  kString,
  kBytes,
};
const char* const kKindNames[] = {
    "int32",   "int64",    "uint32",   "uint64", "sint32", "sint64", "bool",  "enum",  "fixed32",
    "fixed64", "sfixed32", "sfixed64", "float",  "double", "string", "bytes", nullptr,
};

// ---- encoding -------------------------------------------------------------------------------

// One encoded value: up to 10 bytes of head (the scalar, or the length of a string) and, for
// strings, the payload that follows it.
struct Encoded {
  unsigned char head[kMaxVarintBytes];
  size_t headLen = 0;
  const char* tail = nullptr;
  size_t tailLen = 0;
};

void putVarint(Encoded& e, uint64_t v) {
  size_t n = 0;
  while (v >= 0x80) {
    e.head[n++] = static_cast<unsigned char>(v | 0x80);
    v >>= 7;
  }
  e.head[n++] = static_cast<unsigned char>(v);
  e.headLen = n;
}

void putFixed(Encoded& e, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) e.head[i] = static_cast<unsigned char>(v >> (8 * i));
  e.headLen = bytes;
}

uint64_t checkInteger(lua_State* L, int idx, bool isSigned, int bits) {
  uint64_t value = 0;
  const IntStatus status = gh::luamod::readInteger(L, idx, isSigned, bits, value);
  if (status != IntStatus::Ok) {
    char reason[96];
    luaL_argerror(L, idx,
                  gh::luamod::describeIntStatus(status, L, idx, isSigned, bits, reason, sizeof reason));
  }
  return value;
}

double checkNumber(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TNUMBER) luaL_typerror(L, idx, "number");
  return lua_tonumber(L, idx);
}

uint32_t zigzag32(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
uint64_t zigzag64(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int32_t unzigzag32(uint32_t u) { return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1))); }
int64_t unzigzag64(uint64_t u) { return static_cast<int64_t>((u >> 1) ^ (uint64_t{0} - (u & 1))); }

// Encodes the value at `idx` as `kind`; raises an argument error naming `idx` when the value
// does not fit.
void encodeValue(lua_State* L, int kind, int idx, Encoded& e) {
  switch (kind) {
    case kInt32:
    case kEnum: putVarint(e, checkInteger(L, idx, true, 32)); break;
    case kInt64: putVarint(e, checkInteger(L, idx, true, 64)); break;
    case kUInt32: putVarint(e, checkInteger(L, idx, false, 32)); break;
    case kUInt64: putVarint(e, checkInteger(L, idx, false, 64)); break;
    case kSInt32: putVarint(e, zigzag32(static_cast<int32_t>(checkInteger(L, idx, true, 32)))); break;
    case kSInt64: putVarint(e, zigzag64(static_cast<int64_t>(checkInteger(L, idx, true, 64)))); break;
    case kBool:
      luaL_checktype(L, idx, LUA_TBOOLEAN);
      putVarint(e, lua_toboolean(L, idx) ? 1 : 0);
      break;
    case kFixed32: putFixed(e, checkInteger(L, idx, false, 32), 4); break;
    case kSFixed32: putFixed(e, checkInteger(L, idx, true, 32), 4); break;
    case kFixed64: putFixed(e, checkInteger(L, idx, false, 64), 8); break;
    case kSFixed64: putFixed(e, checkInteger(L, idx, true, 64), 8); break;
    case kFloat: {
      const double d = checkNumber(L, idx);
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
        luaL_argerror(L, idx, "value out of range for float");
      }
      const float f = static_cast<float>(d);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      putFixed(e, bits, 4);
      break;
    }
    case kDouble: {
      const double d = checkNumber(L, idx);
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      putFixed(e, bits, 8);
      break;
    }
    case kString:
    case kBytes: {
      luaL_checktype(L, idx, LUA_TSTRING);
      e.tail = lua_tolstring(L, idx, &e.tailLen);
      putVarint(e, e.tailLen);
      break;
    }
  }
}

void pushEncoded(lua_State* L, const Encoded& e) {
  if (e.tailLen == 0) {
    lua_pushlstring(L, reinterpret_cast<const char*>(e.head), e.headLen);
    return;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addlstring(&b, reinterpret_cast<const char*>(e.head), e.headLen);
  luaL_addlstring(&b, e.tail, e.tailLen);
  luaL_pushresult(&b);
}

// ---- decoding -------------------------------------------------------------------------------

struct Input {
  const unsigned char* data;
  size_t size;
  size_t pos;  // 0-based
};

// Reads the string at `idx` and the 1-based position at `posIdx` (default 1), which may be
// one past the end.
Input checkInput(lua_State* L, int idx, int posIdx) {
  Input in{};
  in.data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, idx, &in.size));
  const lua_Number pos = luaL_optnumber(L, posIdx, 1);
  if (!(pos >= 1 && pos <= static_cast<lua_Number>(in.size) + 1) || std::trunc(pos) != pos) {
    luaL_argerror(L, posIdx, "position out of range");
  }
  in.pos = static_cast<size_t>(pos) - 1;
  return in;
}

[[noreturn]] void truncated(lua_State* L, const Input& in, const char* what) {
  luaL_error(L, "truncated %s at position %d", what, static_cast<int>(in.pos + 1));
  std::abort();  // luaL_error does not return
}

uint64_t readVarint(lua_State* L, Input& in) {
  uint64_t value = 0;
  for (size_t i = 0; i < kMaxVarintBytes; ++i) {
    if (in.pos + i >= in.size) truncated(L, in, "varint");
    const unsigned char byte = in.data[in.pos + i];
    value |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);  // bits past 64 fall away
    if ((byte & 0x80) == 0) {
      in.pos += i + 1;
      return value;
    }
  }
  luaL_error(L, "malformed varint (longer than 10 bytes) at position %d", static_cast<int>(in.pos + 1));
  return 0;
}

uint64_t readFixed(lua_State* L, Input& in, size_t bytes) {
  if (in.size - in.pos < bytes) truncated(L, in, bytes == 4 ? "fixed32" : "fixed64");
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in.data[in.pos + i]) << (8 * i);
  in.pos += bytes;
  return value;
}

void decodeValue(lua_State* L, int kind, Input& in) {
  switch (kind) {
    case kInt32:
    case kEnum: lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(readVarint(L, in)))); break;
    case kInt64: gh::luamod::pushInt64(L, static_cast<int64_t>(readVarint(L, in))); break;
    case kUInt32: lua_pushnumber(L, static_cast<uint32_t>(readVarint(L, in))); break;
    case kUInt64: gh::luamod::pushUInt64(L, readVarint(L, in)); break;
    case kSInt32: lua_pushnumber(L, unzigzag32(static_cast<uint32_t>(readVarint(L, in)))); break;
    case kSInt64: gh::luamod::pushInt64(L, unzigzag64(readVarint(L, in))); break;
    case kBool: lua_pushboolean(L, readVarint(L, in) != 0); break;
    case kFixed32: lua_pushnumber(L, static_cast<uint32_t>(readFixed(L, in, 4))); break;
    case kSFixed32:
      lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(readFixed(L, in, 4))));
      break;
    case kFixed64: gh::luamod::pushUInt64(L, readFixed(L, in, 8)); break;
    case kSFixed64: gh::luamod::pushInt64(L, static_cast<int64_t>(readFixed(L, in, 8))); break;
    case kFloat: {
      const auto bits = static_cast<uint32_t>(readFixed(L, in, 4));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      lua_pushnumber(L, f);
      break;
    }
    case kDouble: {
      const uint64_t bits = readFixed(L, in, 8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      lua_pushnumber(L, d);
      break;
    }
    case kString:
    case kBytes: {
      const size_t start = in.pos;
      const uint64_t len = readVarint(L, in);
      if (len > in.size - in.pos) {
        in.pos = start;
        truncated(L, in, "length-delimited field");
      }
      lua_pushlstring(L, reinterpret_cast<const char*>(in.data + in.pos), static_cast<size_t>(len));
      in.pos += static_cast<size_t>(len);
      break;
    }
  }
}

// ---- module functions -----------------------------------------------------------------------

int pbEncode(lua_State* L) {
  const int kind = luaL_checkoption(L, 1, nullptr, kKindNames);
  Encoded e;
  encodeValue(L, kind, 2, e);
  pushEncoded(L, e);
  return 1;
}

int pbDecode(lua_State* L) {
  const int kind = luaL_checkoption(L, 1, nullptr, kKindNames);
  Input in = checkInput(L, 2, 3);
  decodeValue(L, kind, in);
  lua_pushnumber(L, static_cast<lua_Number>(in.pos + 1));
  return 2;
}

int pbTag(lua_State* L) {
  const lua_Number field = luaL_checknumber(L, 1);
  const lua_Number wire = luaL_checknumber(L, 2);
  if (!(field >= 1 && field <= (1 << 29) - 1) || std::trunc(field) != field) {
    luaL_argerror(L, 1, "field number out of range 1 .. 2^29-1");
  }
  if (!(wire >= 0 && wire <= 5) || std::trunc(wire) != wire)
    luaL_argerror(L, 2, "wire type out of range 0 .. 5");
  Encoded e;
  putVarint(e, (static_cast<uint64_t>(field) << 3) | static_cast<uint64_t>(wire));
  pushEncoded(L, e);
  return 1;
}

int pbReadTag(lua_State* L) {
  Input in = checkInput(L, 1, 2);
  const size_t start = in.pos;
  const uint64_t tag = readVarint(L, in);
  if (tag > std::numeric_limits<uint32_t>::max() || (tag >> 3) == 0 || (tag & 7) > 5) {
    luaL_error(L, "invalid tag at position %d", static_cast<int>(start + 1));
  }
  lua_pushnumber(L, static_cast<lua_Number>(tag >> 3));
  lua_pushnumber(L, static_cast<lua_Number>(tag & 7));
  lua_pushnumber(L, static_cast<lua_Number>(in.pos + 1));
  return 3;
}

int pbZigzagEncode(lua_State* L) {
  gh::luamod::pushUInt64(L, zigzag64(static_cast<int64_t>(checkInteger(L, 1, true, 64))));
  return 1;
}

int pbZigzagDecode(lua_State* L) {
  gh::luamod::pushInt64(L, unzigzag64(checkInteger(L, 1, false, 64)));
  return 1;
}

// ---- append buffer --------------------------------------------------------------------------

struct IoString {
  char* data;
  size_t size;
  size_t capacity;
};

IoString* checkIoString(lua_State* L) { return static_cast<IoString*>(luaL_checkudata(L, 1, kIoStringType)); }

void append(lua_State* L, IoString* b, const void* bytes, size_t len) {
  if (len == 0) return;
  if (len > b->capacity - b->size) {
    if (len > std::numeric_limits<size_t>::max() / 2 - b->size) luaL_error(L, "iostring too large");
    size_t capacity = b->capacity == 0 ? 64 : b->capacity;
    while (capacity - b->size < len) capacity *= 2;
    void* grown = std::realloc(b->data, capacity);
    if (grown == nullptr) luaL_error(L, "not enough memory");
    b->data = static_cast<char*>(grown);
    b->capacity = capacity;
  }
  std::memcpy(b->data + b->size, bytes, len);
  b->size += len;
}

int pbNewIoString(lua_State* L) {
  auto* b = static_cast<IoString*>(lua_newuserdata(L, sizeof(IoString)));
  *b = IoString{nullptr, 0, 0};
  luaL_getmetatable(L, kIoStringType);
  lua_setmetatable(L, -2);
  return 1;
}

int ioWrite(lua_State* L) {
  IoString* b = checkIoString(L);
  const int top = lua_gettop(L);
  for (int i = 2; i <= top; ++i) luaL_checktype(L, i, LUA_TSTRING);
  for (int i = 2; i <= top; ++i) {
    size_t len = 0;
    const char* s = lua_tolstring(L, i, &len);
    append(L, b, s, len);
  }
  lua_settop(L, 1);
  return 1;
}

int ioEncode(lua_State* L) {
  IoString* b = checkIoString(L);
  const int kind = luaL_checkoption(L, 2, nullptr, kKindNames);
  Encoded e;
  encodeValue(L, kind, 3, e);
  append(L, b, e.head, e.headLen);
  append(L, b, e.tail, e.tailLen);
  lua_settop(L, 1);
  return 1;
}

int ioToString(lua_State* L) {
  IoString* b = checkIoString(L);
  lua_pushlstring(L, b->data != nullptr ? b->data : "", b->size);
  return 1;
}

int ioLen(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(checkIoString(L)->size));
  return 1;
}

int ioGc(lua_State* L) {
  IoString* b = checkIoString(L);
  std::free(b->data);
  *b = IoString{nullptr, 0, 0};
  return 0;
}

const luaL_Reg kIoStringMethods[] = {
    {"write", ioWrite},
    {"encode", ioEncode},
    {"tostring", ioToString},
    {nullptr, nullptr},
};

const luaL_Reg kPbFunctions[] = {
    {"encode", pbEncode},
    {"decode", pbDecode},
    {"tag", pbTag},
    {"read_tag", pbReadTag},
    {"zigzag_encode", pbZigzagEncode},
    {"zigzag_decode", pbZigzagDecode},
    {"new_iostring", pbNewIoString},
    {nullptr, nullptr},
};

void setNumber(lua_State* L, const char* name, int value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, name);
}

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
  if (luaL_newmetatable(L, kIoStringType)) {
    lua_newtable(L);
    luaL_register(L, nullptr, kIoStringMethods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, ioToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, ioLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, ioGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_pop(L, 1);

  luaL_register(L, "pb", kPbFunctions);
  setNumber(L, "VARINT", 0);
  setNumber(L, "FIXED64", 1);
  setNumber(L, "LENGTH_DELIMITED", 2);
  setNumber(L, "START_GROUP", 3);
  setNumber(L, "END_GROUP", 4);
  setNumber(L, "FIXED32", 5);
  return 1;
}
