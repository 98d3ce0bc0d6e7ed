#pragma once
// Byte arrays as scripts see them: a userdata holding the bytes inline, indexed 0-based like the
// engine's arrays (`a[0]` .. `a[a.Length - 1]`, each a number 0..255; assigning stores the
// value modulo 256), with `a.Length` and `#a`. Indexing outside the array raises "index out of
// range". Wherever the host expects a byte array, a Lua string is accepted too (its bytes as
// they are). tostring gives "ByteArray(<length>)".
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace luart::detail {

inline constexpr uint32_t kByteArrayMagic = 0x6c756261;  // "luba"

struct ByteArrayHeader {
  uint32_t magic = kByteArrayMagic;
  uint32_t reserved = 0;
  size_t length = 0;
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Pushes a new byte array of n bytes (zeroed unless `bytes` is given) and returns its storage.
uint8_t* PushByteArray(lua_State* L, const void* bytes, size_t n);

inline ByteArrayHeader* ToByteArray(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  size_t size = lua_objlen(L, index);
  if (size < sizeof(ByteArrayHeader)) return nullptr;
  auto* header = static_cast<ByteArrayHeader*>(lua_touserdata(L, index));
  if (header->magic != kByteArrayMagic || size != sizeof(ByteArrayHeader) + header->length) return nullptr;
  return header;
}

// The bytes of a Lua string or byte array at index; false for anything else.
inline bool ReadBytes(lua_State* L, int index, std::string_view* out) {
  if (lua_type(L, index) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    *out = std::string_view(s, n);
    return true;
  }
  if (ByteArrayHeader* a = ToByteArray(L, index)) {
    *out = std::string_view(reinterpret_cast<const char*>(a->data()), a->length);
    return true;
  }
  return false;
}

}  // namespace luart::detail
