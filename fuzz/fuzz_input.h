#pragma once
// Helpers shared by the fuzz targets.
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_input {

// The input's fields, split at NUL bytes (an input without one is one field).
inline std::vector<std::string> SplitAtNul(std::string_view rest) {
  std::vector<std::string> fields;
  for (size_t at = 0;;) {
    size_t nul = rest.find('\0', at);
    fields.emplace_back(rest.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
    if (nul == std::string_view::npos) return fields;
    at = nul + 1;
  }
}

}  // namespace fuzz_input
