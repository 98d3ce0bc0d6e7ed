#include "resources/base64.h"

#include <array>
#include <stdexcept>

namespace AppFramework::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t kPad = -2;
constexpr int8_t kSpace = -3;
constexpr int8_t kBad = -1;

constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = kBad;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  table['='] = kPad;
  for (char c : {' ', '\t', '\r', '\n', '\v', '\f'}) table[static_cast<uint8_t>(c)] = kSpace;
  return table;
}
constexpr std::array<int8_t, 256> kTable = MakeTable();

}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<uint8_t> Decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;  // sextets of the current group of four
  int filled = 0;      // characters of the current group, padding included
  int padding = 0;     // "=" seen so far; only more "=" and white space may follow one
  for (const char ch : text) {
    const int8_t v = kTable[static_cast<uint8_t>(ch)];
    if (v == kSpace) continue;
    if (v == kBad) throw std::runtime_error("invalid Base64 text: unexpected character");
    if (v == kPad) {
      // "=" may stand only in the last two places of a group.
      if (filled < 2) throw std::runtime_error("invalid Base64 text: misplaced padding");
      ++padding;
    } else {
      if (padding > 0) throw std::runtime_error("invalid Base64 text: data after padding");
      group = (group << 6) | static_cast<uint32_t>(v);
    }
    if (++filled < 4) continue;
    if (padding == 0) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      out.push_back(static_cast<uint8_t>(group >> 8));
      out.push_back(static_cast<uint8_t>(group));
    } else {
      // 3 sextets (one "=") carry 2 bytes, 2 sextets (two "=") carry 1.
      group <<= 6 * padding;
      out.push_back(static_cast<uint8_t>(group >> 16));
      if (padding == 1) out.push_back(static_cast<uint8_t>(group >> 8));
    }
    group = 0;
    filled = 0;
    if (padding > 0) padding = 3;  // any further character other than white space is bad
  }
  if (filled != 0) throw std::runtime_error("invalid Base64 text: length is not a multiple of 4");
  return out;
}

}  // namespace AppFramework::base64
