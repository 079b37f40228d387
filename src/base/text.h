// Byte texts: ASCII-only case rules, blank trimming, the 32,767-byte text limit, and numbers as
// messages show them. Bytes are bytes here: nothing depends on a locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

/// The longest text the DOS program could hold.
inline constexpr std::size_t kMaxTextLength = 32767;

/// The parts joined, or nothing when the result would pass the text limit.
std::optional<std::string> join_within_limit(std::initializer_list<std::string_view> parts);

/// a-z to A-Z (A-Z to a-z); every other byte unchanged.
char upper_ascii(char c);
char lower_ascii(char c);
std::string upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

/// 0-9; a-z and A-Z; and the bytes of an FTN network's name (binkd's domain): letters, digits,
/// '.', '-' and '_'.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_network_name_byte(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '-' || c == '_';
}

/// Leading and trailing blanks (byte 32 only) removed.
std::string_view trim_blanks(std::string_view text);

/// A text of 1 to `max_digits` ASCII digits and nothing else, as its value when that is at most
/// `limit`.
std::optional<uint64_t> decimal_value(std::string_view text, std::size_t max_digits,
                                      uint64_t limit);

/// A number as messages show it: a blank for zero and positive values or "-", then the digits.
std::string number_text(int32_t number);

}  // namespace novra
