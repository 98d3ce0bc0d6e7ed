/*
 * Turns a colour string into a Color: a leading '#' selects the hex path, and other text is
 * matched against a fixed name table. Both paths build 8-bit channels and convert them through
 * Color32, so the same bytes give the same colour however they were written.
 */
#include "platform/engine/base/color_utility.h"

#include <array>
#include <cstdint>

#include "platform/engine/base/ascii.h"

namespace engine {
namespace {

// A negative result marks a character that is not a hex digit, which makes the parser reject the
// whole string.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};
constexpr std::array<NamedColor, 23> kNames{{
    {"red", 0xFF0000},     {"cyan", 0x00FFFF},   {"blue", 0x0000FF},    {"darkblue", 0x0000A0},
    {"lightblue", 0xADD8E6}, {"purple", 0x800080}, {"yellow", 0xFFFF00},  {"lime", 0x00FF00},
    {"fuchsia", 0xFF00FF}, {"white", 0xFFFFFF},  {"silver", 0xC0C0C0},  {"grey", 0x808080},
    {"gray", 0x808080},    {"black", 0x000000},  {"orange", 0xFFA500},  {"brown", 0xA52A2A},
    {"maroon", 0x800000},  {"green", 0x008000},  {"olive", 0x808000},   {"navy", 0x000080},
    {"teal", 0x008080},    {"aqua", 0x00FFFF},   {"magenta", 0xFF00FF},
}};

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view html, Color& color) {
  if (html.empty()) return false;
  if (html[0] == '#') {
    std::string_view digits = html.substr(1);
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int v[8] = {};
    for (size_t i = 0; i < n; ++i)
      if ((v[i] = HexValue(digits[i])) < 0) return false;
    int channel[4] = {255, 255, 255, 255};
    const bool short_form = n <= 4;
    const size_t channels = short_form ? n : n / 2;
    // Multiplying by 17 doubles a digit: 'a' is 10 and gives 170, or 0xAA. The pair "80" gives 8 *
    // 16 + 0 = 128.
    for (size_t c = 0; c < channels; ++c)
      channel[c] = short_form ? v[c] * 17 : v[2 * c] * 16 + v[2 * c + 1];
    color = Color32(uint8_t(channel[0]), uint8_t(channel[1]), uint8_t(channel[2]), uint8_t(channel[3])).ToColor();
    return true;
  }
  for (const NamedColor& named : kNames)
    if (EqualsIgnoreAsciiCase(html, named.name)) {
      // Each cast keeps the low byte: 0xFFA500 >> 8 is 0xFFA5, cut to 0xA5.
      color = Color32(uint8_t(named.rgb >> 16), uint8_t(named.rgb >> 8), uint8_t(named.rgb), 255).ToColor();
      return true;
    }
  return false;
}

}  // namespace engine
