/*
 * Converts between UTF-8 and UTF-16 with ICU, putting U+FFFD in place of ill-formed input.
 */
#include "platform/engine/base/utf16.h"

#include <unicode/ustring.h>

#include <climits>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<size_t>(INT32_MAX)) utf8 = utf8.substr(0, static_cast<size_t>(INT32_MAX));
  std::u16string out(utf8.size(), u'\0');  // never more units than bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Filling the buffer exactly leaves no room for a terminator, which ICU reports as a warning;
  // U_FAILURE lets that pass.
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  if (utf16.empty()) return {};
  // Keeps the tripled buffer size within ICU's 32-bit lengths.
  if (utf16.size() > static_cast<size_t>(INT32_MAX / 3)) utf16 = utf16.substr(0, static_cast<size_t>(INT32_MAX / 3));
  // A surrogate pair takes four bytes for its two units, within the six reserved; the resize below
  // cuts off the unused rest.
  std::string out(utf16.size() * 3, '\0');  // at most three bytes per unit
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace engine
