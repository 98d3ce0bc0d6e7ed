/*
 * Converts between UTF-8 strings and raw UTF-8, UTF-16, UTF-32 or single-byte text. Decoding goes
 * through code points: a reader takes one from the input, puts U+FFFD in place of an ill-formed
 * part, and AppendUtf8 writes it out. FromBytesWithBom only picks the reader from the leading
 * bytes, while Encode runs the other way, from code points to PutUnit. The functions share no
 * state, and the last two work on UTF-8 bytes directly without decoding them.
 */
#include "resources/utf_text.h"

#include <stdexcept>

namespace AppFramework::utf_text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check cp: callers must pass at most U+10FFFF and no surrogate, or the output is not
// valid UTF-8. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at bytes[i]; returns its code point (U+FFFD for an ill-formed
// part) and advances i past it (past the maximal ill-formed subpart on failure).
char32_t NextUtf8(std::span<const uint8_t> bytes, size_t& i) {
  const uint8_t b0 = bytes[i++];
  if (b0 < 0x80) return b0;
  int more;
  uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  char32_t cp;
  // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall to the
  // last branch, as do stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    cp = b0 & 0x0F;
    // A smaller second byte would encode a value below U+0800, which has a shorter form. The F0
    // case below does the same for values below U+10000.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= bytes.size()) return kReplacement;
    const uint8_t b = bytes[i];
    // The offending byte is not consumed, so the next call reads it as a lead byte: E2 82 41 gives
    // one U+FFFD and then "A".
    if (b < low || b > high) return kReplacement;
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

template <bool kBigEndian>
std::string FromUtf16(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) -> char32_t {
    return kBigEndian ? (char32_t{bytes[2 * k]} << 8) | bytes[2 * k + 1]
                      : (char32_t{bytes[2 * k + 1]} << 8) | bytes[2 * k];
  };
  for (size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    // A lone surrogate uses up just its own unit, so an ordinary character after it survives.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  // A leftover odd byte cannot form a unit and adds one replacement at the end.
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

template <bool kBigEndian>
std::string FromUtf32(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
    const char32_t cp =
        kBigEndian ? (char32_t{bytes[k]} << 24) | (char32_t{bytes[k + 1]} << 16) |
                         (char32_t{bytes[k + 2]} << 8) | bytes[k + 3]
                   : (char32_t{bytes[k + 3]} << 24) | (char32_t{bytes[k + 2]} << 16) |
                         (char32_t{bytes[k + 1]} << 8) | bytes[k];
    const bool valid = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    AppendUtf8(out, valid ? cp : kReplacement);
  }
  if (bytes.size() % 4 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::u32string CodePoints(std::string_view text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < bytes.size();) out += NextUtf8(bytes, i);
  return out;
}

// Writes the low `bytes` bytes of value. For 0x20AC in two bytes, big-endian shifts by 8 then 0
// (20 AC), little-endian by 0 then 8 (AC 20).
void PutUnit(std::vector<uint8_t>& out, uint32_t value, int bytes, bool big_endian) {
  for (int k = 0; k < bytes; ++k) {
    const int shift = big_endian ? 8 * (bytes - 1 - k) : 8 * k;
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

}  // namespace

std::string FromUtf8(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    // ASCII bytes are copied directly, with the same result as decoding and re-encoding them.
    if (bytes[i] < 0x80) {
      out += static_cast<char>(bytes[i++]);
      continue;
    }
    AppendUtf8(out, NextUtf8(bytes, i));
  }
  return out;
}

std::string FromBytesWithBom(std::span<const uint8_t> bytes) {
  auto starts = [&](std::initializer_list<uint8_t> mark) {
    if (bytes.size() < mark.size()) return false;
    size_t k = 0;
    for (const uint8_t b : mark) {
      if (bytes[k++] != b) return false;
    }
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return FromUtf8(bytes.subspan(3));
  // Must be tested before the UTF-16LE mark, which is a prefix of this one; in the other order
  // UTF-32LE text would be read as UTF-16.
  if (starts({0xFF, 0xFE, 0x00, 0x00})) return FromUtf32<false>(bytes.subspan(4));
  if (starts({0x00, 0x00, 0xFE, 0xFF})) return FromUtf32<true>(bytes.subspan(4));
  if (starts({0xFF, 0xFE})) return FromUtf16<false>(bytes.subspan(2));
  if (starts({0xFE, 0xFF})) return FromUtf16<true>(bytes.subspan(2));
  return FromUtf8(bytes);
}

std::vector<uint8_t> Encode(std::string_view text, std::string_view encoding) {
  const std::string name = Lower(encoding);
  // Returns before any decoding, so ill-formed bytes pass through here unreplaced, unlike in the
  // other encodings.
  if (name == "utf-8" || name == "utf8") return {text.begin(), text.end()};
  std::vector<uint8_t> out;
  if (name == "utf-16" || name == "utf-16le" || name == "unicode" || name == "utf-16be" ||
      name == "bigendianunicode") {
    const bool big = name == "utf-16be" || name == "bigendianunicode";
    for (const char32_t cp : CodePoints(text)) {
      if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600 after the subtraction: the top ten bits 0x3D give D83D, the low
        // ten 0x200 give DE00.
        PutUnit(out, 0xD800 + ((cp - 0x10000) >> 10), 2, big);
        PutUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2, big);
      } else {
        PutUnit(out, cp, 2, big);
      }
    }
    return out;
  }
  if (name == "utf-32" || name == "utf-32le" || name == "utf-32be") {
    const bool big = name == "utf-32be";
    for (const char32_t cp : CodePoints(text)) PutUnit(out, cp, 4, big);
    return out;
  }
  if (name == "ascii" || name == "us-ascii" || name == "iso-8859-1" || name == "latin1") {
    const char32_t top = (name == "ascii" || name == "us-ascii") ? 0x7F : 0xFF;
    // An ill-formed part also ends up as "?", since U+FFFD is above both limits.
    for (const char32_t cp : CodePoints(text)) out.push_back(static_cast<uint8_t>(cp <= top ? cp : '?'));
    return out;
  }
  throw std::runtime_error("unknown text encoding: " + std::string(encoding));
}

size_t CountCodePoints(std::string_view utf8) {
  size_t count = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), one for each code point.
  for (const char c : utf8) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

size_t OffsetOfCodePoint(std::string_view utf8, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) {
      // Tested before counting, so index 0 gives the first lead byte. In C3 A9 21, index 1 gives
      // offset 2.
      if (seen == index) return i;
      ++seen;
    }
  }
  return utf8.size();
}

}  // namespace AppFramework::utf_text
