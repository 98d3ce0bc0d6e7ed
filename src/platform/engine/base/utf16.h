#pragma once
// UTF-8 <-> UTF-16 for the UI texts, which are UTF-16 inside (their indices count 16-bit
// units) and UTF-8 at the boundaries (scene files, scripts, logs). Ill-formed input never
// fails: an ill-formed UTF-8 sequence or a lone surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace engine
