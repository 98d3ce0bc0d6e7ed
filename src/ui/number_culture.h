#pragma once
// Numbers in text markup, read as the platform's general number parse reads them in the
// current culture: leading and trailing white space (tab, line feed, vertical tab, form
// feed, carriage return, space), a leading sign, digits with group separators (after the
// first digit and before the decimal separator), one decimal separator, an exponent ("e" or
// "E", an optional sign, digits), or one of the culture's symbols for infinity, negative
// infinity and not-a-number (compared without regard to letter case, a sign allowed before
// the infinity and not-a-number symbols). The value is the nearest 32-bit float; a value too
// large for a float is an infinity, one too small a zero.
//
// The current culture is the invariant one ("." decimal, "," group, "Infinity",
// "-Infinity", "NaN") unless a test sets another with NumberCultureScope. Main thread only.
#include <string>
#include <string_view>

namespace AppFramework {

struct NumberCulture {
  std::u16string decimalSeparator = u".";
  std::u16string groupSeparator = u",";
  std::u16string positiveSign = u"+";
  std::u16string negativeSign = u"-";
  std::u16string positiveInfinitySymbol = u"Infinity";
  std::u16string negativeInfinitySymbol = u"-Infinity";
  std::u16string nanSymbol = u"NaN";

  static NumberCulture Invariant() { return {}; }
  static const NumberCulture& Current();

};

// Makes a culture current for its lifetime (tests); the previous one comes back after.
class NumberCultureScope {
 public:
  explicit NumberCultureScope(NumberCulture culture);
  ~NumberCultureScope();
  NumberCultureScope(const NumberCultureScope&) = delete;
  NumberCultureScope& operator=(const NumberCultureScope&) = delete;

 private:
  NumberCulture previous_;
};

// True and the number in `out` when `text` is a number as described above; false (and `out`
// untouched) otherwise.
bool TryParseFloat(std::u16string_view text, float& out, const NumberCulture& culture = NumberCulture::Current());

// The markup rule: the number, or 0 when the text is none.
inline float ParseFloatOrZero(std::u16string_view text) {
  float value = 0;
  return TryParseFloat(text, value) ? value : 0.0f;
}

}  // namespace AppFramework
