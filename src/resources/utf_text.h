#pragma once
// Unicode text coding for the hashing, cipher and RSA helpers: texts are UTF-8 std::strings,
// bytes arrive in UTF-8, UTF-16 or UTF-32.
//
// Decoding never fails: every ill-formed sequence becomes U+FFFD, one replacement per
// maximal ill-formed subpart (the Unicode-recommended practice, which common platforms'
// decoders follow), so the result is always valid UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AppFramework::utf_text {

// The bytes read as UTF-8, with ill-formed parts replaced.
std::string FromUtf8(std::span<const uint8_t> bytes);
inline std::string FromUtf8(std::string_view bytes) {
  return FromUtf8({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// The bytes read as text whose encoding a leading byte-order mark names (UTF-8 EF BB BF,
// UTF-32LE FF FE 00 00, UTF-32BE 00 00 FE FF, UTF-16LE FF FE, UTF-16BE FE FF); the mark is
// dropped. Without a mark the bytes are UTF-8.
std::string FromBytesWithBom(std::span<const uint8_t> bytes);

// The text (UTF-8, ill-formed parts replaced first) in the named encoding, without a
// byte-order mark. Names, case-insensitive: "utf-8"/"utf8", "utf-16"/"utf-16le"/"unicode",
// "utf-16be"/"bigendianunicode", "utf-32"/"utf-32le", "utf-32be", "ascii"/"us-ascii"
// (other characters become "?"), "iso-8859-1"/"latin1" (characters above U+00FF become "?").
// A UTF-8 text is taken byte for byte. Any other name throws std::runtime_error.
std::vector<uint8_t> Encode(std::string_view text, std::string_view encoding);

// Number of code points in valid UTF-8.
size_t CountCodePoints(std::string_view utf8);
// Byte offset of code point `index` in valid UTF-8 (the size for index >= count).
size_t OffsetOfCodePoint(std::string_view utf8, size_t index);

}  // namespace AppFramework::utf_text
