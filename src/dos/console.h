// Console output as DOS gave it: every text goes out whole and unbuffered, before the next step
// begins, in the bytes it holds; CR LF ends a line.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace novra {

/// Writes the text through DOS direct console output: every byte unchanged but 0xFF, which goes
/// out as a blank (0xFF asks that service for input). One write, repeated only for what a
/// partial or interrupted write left; a console that cannot be written to is not noticed.
void print_text(Console& console, std::string_view text);

/// The text and CR LF, as one text.
void print_line(Console& console, std::string_view text);

/// A line through the ordinary line output of standard output ("Command line error"): the text
/// and CR LF, with no 0xFF rule.
void print_plain_line(Console& console, std::string_view text);

/// The bytes DOS direct console output writes for a text: 0xFF as a blank.
std::string dos_bytes(std::string_view text);

/// Writes the bytes as they are, finishing a partial or interrupted write; a console that cannot
/// be written to is not noticed.
void write_bytes(Console& console, std::string_view bytes);

/// A diagnostic for standard error: "novra: ", the text and a line feed, as Unix tools write.
void print_diagnostic(Console& errors, std::string_view text);

}  // namespace novra
