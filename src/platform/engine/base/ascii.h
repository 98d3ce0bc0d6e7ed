#pragma once
// ASCII helpers, the same whatever the locale:
//   - case folding for names (asset, bundle, file and folder names): only 'A' to 'Z' change,
//     every other byte stays as it is;
//   - white space trimmed off texts (file-list lines, settings, HTTP header lines);
//   - bytes read as text, byte for byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The text without its leading and trailing white space (IsAsciiSpace).
inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}
inline std::string TrimmedCopy(std::string_view text) { return std::string(Trim(text)); }

// The bytes as text (a view of them).
inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace engine
