#pragma once
// A byte buffer handed between the host and scripts. Returned to Lua it arrives as a Lua
// string holding exactly its bytes; from Lua a string (or byte array) converts to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace luart {

struct LuaByteBuffer {
  std::vector<uint8_t> buffer;

  LuaByteBuffer() = default;
  explicit LuaByteBuffer(std::vector<uint8_t> bytes) : buffer(std::move(bytes)) {}
  explicit LuaByteBuffer(std::string_view bytes) : buffer(bytes.begin(), bytes.end()) {}

  size_t size() const { return buffer.size(); }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(buffer.data()), buffer.size()};
  }
  bool operator==(const LuaByteBuffer&) const = default;
};

}  // namespace luart
