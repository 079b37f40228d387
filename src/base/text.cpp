// Byte texts: the 32,767-byte limit and the 1-based position rules each live here once.
#include "base/text.h"

#include "base/failure.h"

namespace novra {

void check_text_length(std::size_t length) {
  if (length > kMaxTextLength) raise_failure(kOutOfTextSpace);
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  check_text_length(length);
  std::string result;
  result.reserve(length);
  for (std::string_view part : parts) result.append(part);
  return result;
}

std::string mid(std::string_view text, long position, long count) {
  if (position < 1 || count < 0) raise_failure(kBadPosition);
  const auto start = static_cast<std::size_t>(position - 1);
  if (start >= text.size()) return {};
  return std::string(text.substr(start, static_cast<std::size_t>(count)));
}

std::size_t instr(std::size_t start, std::string_view text, std::string_view needle) {
  if (start < 1 || start > text.size()) return 0;
  const std::size_t found = text.find(needle, start - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper_ascii(c);
  return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace novra
