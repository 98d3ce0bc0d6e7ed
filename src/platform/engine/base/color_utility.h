#pragma once
// The HTML colour parser: "#" followed by 3 (RGB), 4 (RGBA), 6 (RRGGBB) or 8 (RRGGBBAA)
// hexadecimal digits in either case (one digit d stands for dd), or a colour name in any
// letter case: red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white,
// silver, grey, gray, black, orange, brown, maroon, green, olive, navy, teal, aqua, magenta.
// Alpha is 1 unless given. Anything else fails and leaves the colour untouched.
#include <string_view>

#include "platform/engine/base/math.h"

namespace engine {

class ColorUtility {
 public:
  static bool TryParseHtmlString(std::string_view html, Color& color);
};

}  // namespace engine
