#pragma once

#include <string_view>

namespace calculator {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past
// U+10FFFF.
bool IsValidUtf8(std::string_view text);
bool IsSingleUtf8Character(std::string_view text);

}  // namespace calculator
