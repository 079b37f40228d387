// Console output: every text goes out whole, unbuffered, before the next step begins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace novra {

/// Writes the bytes unchanged but 0xFF, which goes out as a blank (0xFF asks DOS direct console
/// output for input). The text goes out in one write, repeated only for what a partial or
/// interrupted write left; a console that cannot be written to is not noticed.
void DOS_WRITE_STRING(Console& console, std::string_view text);

/// The text and CR LF as one text. A text too long for the line end raises failure 14, reported
/// at stage 2 wherever the line was written from.
void PRINT_LINE(Console& console, std::string_view text);
void PRINT_TEXT(Console& console, std::string_view text);

/// The standard output line of "Command line error": no 0xFF rule.
void write_plain_line(Console& console, std::string_view text);

/// A blank or "-", then the decimal digits.
std::string NUMBER_TEXT(int32_t number);

}  // namespace novra
