// Byte texts.
#include "base/text.h"

namespace novra {

// Plain functions over byte strings: joining under a size limit, ASCII case folding, blank
// trimming, and conversion between digits and numbers. Whole-text folding and comparison go
// through the one-character upper_ascii, so bytes other than letters must match exactly. Refused
// input comes back as an empty optional; the join adds up the sizes first, so a refusal builds no
// string.
std::optional<std::string> join_within_limit(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length > kMaxTextLength) return std::nullopt;
  std::string result;
  result.reserve(length);
  for (std::string_view part : parts) result.append(part);
  return result;
}

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<uint64_t> decimal_value(std::string_view text, std::size_t max_digits,
                                      uint64_t limit) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, so the value is refused before it passes the limit. With
    // limit 4294967295 and 429496729 read so far, a next digit 5 passes and 6 does not.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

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
  // Without this return, a text of blanks alone would reach substr with npos, which throws.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string number_text(int32_t number) {
  // Widened first because -2147483648 has no positive counterpart in 32 bits.
  const int64_t wide = number;
  std::string text(1, wide < 0 ? '-' : ' ');
  return text.append(std::to_string(wide < 0 ? -wide : wide));
}

}  // namespace novra
