// The value of a message number text, read the way BASIC's VAL reads a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace novra {

/// The magnitude at which a value stops growing: far past any number a file name can hold that
/// matters here, so that "1E99999" is simply a large positive number.
inline constexpr int64_t kNumberCeiling = int64_t{1} << 40;

/// "&H" hexadecimal, "&O" or "&" and a digit octal; otherwise sign, digits and an "E" or "D"
/// exponent, blanks and tabs between characters ignored. Reading stops at the first byte that
/// does not fit (no number at all is 0). The value is rounded half to even and held within
/// kNumberCeiling either way; a message's number is any value, 16 bits or not. None when a type
/// mark does not fit the value: a "%" after an exponent or a value outside 16 bits, an "&" after
/// an exponent or a value outside 32 bits.
std::optional<int64_t> message_number_value(std::string_view text);

}  // namespace novra
