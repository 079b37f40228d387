// Byte texts as the program uses them: at most 32,767 bytes, positions counted from 1.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace novra {

inline constexpr std::size_t kMaxTextLength = 32767;

/// Joins the parts; raises failure 14 when the result would pass 32,767 bytes.
std::string cat(std::initializer_list<std::string_view> parts);

/// Raises failure 14 when `length` passes the text limit.
void check_text_length(std::size_t length);

/// `count` bytes from 1-based `position`; failure 5 when the position is below 1 or the count
/// negative. Bytes past the end of the text are simply not there (a shorter result).
std::string mid(std::string_view text, long position, long count);

/// 1-based position of `needle` in `text` at or after 1-based `start`, 0 when absent.
std::size_t instr(std::size_t start, std::string_view text, std::string_view needle);

/// a-z to A-Z; every other byte unchanged.
std::string upper_ascii(std::string_view text);
char upper_ascii(char c);
bool equal_ignoring_case(std::string_view a, std::string_view b);

/// Leading and trailing blanks (byte 32 only) removed.
std::string_view trim_blanks(std::string_view text);

}  // namespace novra
