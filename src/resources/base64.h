#pragma once
// Base64 with the standard alphabet and "=" padding.
//
// Encode writes no line breaks. Decode skips white space (space, tab, CR, LF, vertical tab,
// form feed) anywhere in the text; what remains must be whole groups of four characters,
// with at most two "=" and only at the very end. Anything else (a character outside the
// alphabet, a wrong length, misplaced padding) throws std::runtime_error. Bits below the
// last whole byte are ignored, as most decoders do.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AppFramework::base64 {

std::string Encode(std::span<const uint8_t> bytes);
std::vector<uint8_t> Decode(std::string_view text);

}  // namespace AppFramework::base64
