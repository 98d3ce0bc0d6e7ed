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

}  // namespace

const NumberCulture& NumberCulture::Current() { return CurrentCulture(); }

NumberCultureScope::NumberCultureScope(NumberCulture culture) : previous_(CurrentCulture()) {
  CurrentCulture() = std::move(culture);
}
NumberCultureScope::~NumberCultureScope() { CurrentCulture() = std::move(previous_); }

bool TryParseFloat(std::u16string_view text, float& out, const NumberCulture& culture) {
  while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;

  // The symbols.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  auto symbol = [&](std::u16string_view rest, bool negative) -> bool {
    if (EqualsIgnoringCase(rest, culture.positiveInfinitySymbol)) {
      out = negative ? -kInf : kInf;
      return true;
    }
    if (EqualsIgnoringCase(rest, culture.nanSymbol)) {
      out = std::numeric_limits<float>::quiet_NaN();
      return true;
    }
    return false;
  };
  if (EqualsIgnoringCase(text, culture.negativeInfinitySymbol)) {
    out = -kInf;
    return true;
  }
  if (symbol(text, false)) return true;

  size_t i = 0;
  bool negative = false;
  // The longer sign first, so that a sign that begins with the other one is read whole.
  const bool negative_first = culture.negativeSign.size() >= culture.positiveSign.size();
  for (int pass = 0; pass < 2 && i == 0; ++pass) {
    bool try_negative = (pass == 0) == negative_first;
    const std::u16string& sign = try_negative ? culture.negativeSign : culture.positiveSign;
    if (StartsWith(text, 0, sign)) {
      i = sign.size();
      negative = try_negative;
    }
  }
  if (i > 0 && symbol(text.substr(i), negative)) return true;

  // Digits, group separators, decimal separator, exponent: rewritten into plain ASCII.
  std::string number;
  number.reserve(text.size() + 2);
  if (negative) number.push_back('-');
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
  if (!any_digit) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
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
  if (i != text.size()) return false;

  float value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a float: which of the two follows from the decimal
    // magnitude, the place of the first non-zero digit plus the exponent.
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
    bool huge = seen_nonzero && magnitude > 0;
    value = huge ? kInf : 0.0f;
    if (negative) value = -value;
  } else if (error != std::errc() || end != number.data() + number.size()) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace AppFramework
