// The value of a message number text, read the way BASIC's VAL reads a number.
#pragma once

#include <cstdint>
#include <string_view>

namespace novra {

/// The value of a message number text, or the failure it meets: 13 (type mismatch) or 6
/// (overflow).
struct MessageNumber {
  int16_t value = 0;
  int16_t failure = 0;
};

/// "&H" hexadecimal, "&O" or "&" and a digit octal; otherwise sign, digits and an "E" or "D"
/// exponent, blanks and tabs between characters ignored. Reading stops at the first byte that
/// does not fit (no number at all is 0). The value is rounded half to even. A "%" type mark the
/// value does not fit (an exponent, or outside 16 bits) or an "&" one (an exponent, or outside 32
/// bits) is failure 13; a result outside 16 bits is failure 6.
MessageNumber message_number_value(std::string_view text);

}  // namespace novra
