#include "ui/number_culture.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace AppFramework {
namespace {

NumberCulture& CurrentCulture() {
  static NumberCulture culture;
  return culture;
}

bool IsNumberSpace(char16_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (u_toupper(a[i]) != u_toupper(b[i])) return false;
  return true;
}

bool StartsWith(std::u16string_view text, size_t at, std::u16string_view what) {
  return !what.empty() && text.substr(at, what.size()) == what;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr float kInf = std::numeric_limits<float>::infinity();

std::u16string_view TrimNumberSpace(std::u16string_view text) {
  while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The culture's infinity or not-a-number symbol as the whole of `rest` (after a sign when
// `negative` says which), its value in `out`.
bool ReadSymbol(std::u16string_view rest, bool negative, const NumberCulture& culture, float& out) {
  if (EqualsIgnoringCase(rest, culture.positiveInfinitySymbol)) {
    out = negative ? -kInf : kInf;
    return true;
  }
  if (EqualsIgnoringCase(rest, culture.nanSymbol)) {
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  return false;
}

// The sign the text starts with: its length (0 when none), and in `negative` which one. The
// longer sign is tried first, so that a sign that begins with the other one is read whole.
size_t ReadSign(std::u16string_view text, const NumberCulture& culture, bool& negative) {
  const bool negative_first = culture.negativeSign.size() >= culture.positiveSign.size();
  for (bool try_negative : {negative_first, !negative_first}) {
    const std::u16string& sign = try_negative ? culture.negativeSign : culture.positiveSign;
    if (StartsWith(text, 0, sign)) {
      negative = try_negative;
      return sign.size();
    }
  }
  return 0;
}

// Digits, group separators (after a digit, before the decimal separator) and one decimal
// separator from `i` on, rewritten into plain ASCII at the end of `number`; `i` ends after
// them. False when there is no digit.
bool ReadDigits(std::u16string_view text, size_t& i, const NumberCulture& culture, std::string& number) {
  bool any_digit = false, in_fraction = false;
  while (i < text.size()) {
    char16_t c = text[i];
    if (IsDigit(c)) {
      number.push_back(static_cast<char>(c));
      any_digit = true;
      ++i;
    } else if (!in_fraction && StartsWith(text, i, culture.decimalSeparator)) {
      number.push_back('.');
      in_fraction = true;
      i += culture.decimalSeparator.size();
    } else if (!in_fraction && any_digit && StartsWith(text, i, culture.groupSeparator)) {
      i += culture.groupSeparator.size();
    } else {
      break;
    }
  }
  return any_digit;
}

// An exponent at `i` ("e" or "E", an optional sign, digits), appended to `number` and passed
// over when it has digits; otherwise nothing is read.
void ReadExponent(std::u16string_view text, size_t& i, const NumberCulture& culture, std::string& number) {
  if (i >= text.size() || (text[i] != u'e' && text[i] != u'E')) return;
  size_t j = i + 1;
  std::string exponent = "e";
  if (StartsWith(text, j, culture.negativeSign)) {
    exponent.push_back('-');
    j += culture.negativeSign.size();
  } else if (StartsWith(text, j, culture.positiveSign)) {
    j += culture.positiveSign.size();
  }
  size_t digits = 0;
  while (j < text.size() && IsDigit(text[j])) exponent.push_back(static_cast<char>(text[j++])), ++digits;
  if (digits > 0) {
    number += exponent;
    i = j;
  }
}

// A number too large or too small for a float: an infinity or a zero, which of the two
// following from the decimal magnitude (the place of the first non-zero digit plus the
// exponent).
float OutOfRangeValue(const std::string& number, bool negative) {
  long magnitude = 0, exponent = 0;
  bool seen_point = false, seen_nonzero = false, exponent_negative = false;
  size_t k = negative ? 1 : 0;
  for (; k < number.size() && number[k] != 'e'; ++k) {
    char c = number[k];
    if (c == '.') {
      seen_point = true;
    } else if (!seen_nonzero) {
      if (c != '0') {
        seen_nonzero = true;
        if (!seen_point) magnitude = 1;
      } else if (seen_point) {
        --magnitude;
      }
    } else if (!seen_point && magnitude < 1'000'000'000) {
      ++magnitude;
    }
  }
  if (k < number.size()) {
    ++k;
    if (k < number.size() && number[k] == '-') exponent_negative = true, ++k;
    for (; k < number.size(); ++k) exponent = std::min(exponent * 10 + (number[k] - '0'), 1'000'000'000L);
  }
  magnitude += exponent_negative ? -exponent : exponent;
  const bool huge = seen_nonzero && magnitude > 0;
  const float value = huge ? kInf : 0.0f;
  return negative ? -value : value;
}

// The float nearest to the plain ASCII number; false when it is not one.
bool ToFloat(const std::string& number, bool negative, float& value) {
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = OutOfRangeValue(number, negative);
    return true;
  }
  return error == std::errc() && end == number.data() + number.size();
}

}  // namespace

const NumberCulture& NumberCulture::Current() { return CurrentCulture(); }

NumberCultureScope::NumberCultureScope(NumberCulture culture) : previous_(CurrentCulture()) {
  CurrentCulture() = std::move(culture);
}
NumberCultureScope::~NumberCultureScope() { CurrentCulture() = std::move(previous_); }

bool TryParseFloat(std::u16string_view text, float& out, const NumberCulture& culture) {
  text = TrimNumberSpace(text);
  if (text.empty()) return false;
  if (EqualsIgnoringCase(text, culture.negativeInfinitySymbol)) {
    out = -kInf;
    return true;
  }
  if (ReadSymbol(text, false, culture, out)) return true;
  bool negative = false;
  size_t i = ReadSign(text, culture, negative);
  if (i > 0 && ReadSymbol(text.substr(i), negative, culture, out)) return true;

  std::string number;
  number.reserve(text.size() + 2);
  if (negative) number.push_back('-');
  if (!ReadDigits(text, i, culture, number)) return false;
  ReadExponent(text, i, culture, number);
  if (i != text.size()) return false;
  float value = 0;
  if (!ToFloat(number, negative, value)) return false;
  out = value;
  return true;
}

}  // namespace AppFramework
