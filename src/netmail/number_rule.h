// The value of a message number text, read the way BASIC's VAL reads a number.
#pragma once

#include <cstdint>
#include <string_view>

namespace novra {

/// "&H" hexadecimal, "&O" or "&" and a digit octal; otherwise sign, digits and an "E" or "D"
/// exponent, blanks and tabs between characters ignored. Reading stops at the first byte that
/// does not fit (no number at all is 0). The value is rounded half to even. A "%" type mark the
/// value does not fit (an exponent, or outside 16 bits) or an "&" one (an exponent, or outside 32
/// bits) raises failure 13; a result outside 16 bits raises failure 6.
int16_t message_number_value(std::string_view text);

}  // namespace novra
