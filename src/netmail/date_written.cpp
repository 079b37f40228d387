// The DateTime field read as a date.
#include "netmail/date_written.h"

#include <array>

#include "base/calendar.h"
#include "base/text.h"

namespace novra {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A number of one or two digits at the start of `text`, taken off it.
std::optional<unsigned> take_number(std::string_view& text) {
  std::size_t digits = 0;
  unsigned value = 0;
  // Stops after two digits, so "123" yields 12 and leaves "3" for the caller's next step to meet.
  while (digits < text.size() && digits < 2 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

// On a mismatch the text stays untouched, so a caller can probe for an optional part.
bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

void take_blanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

}  // namespace

std::optional<int64_t> date_written(std::string_view header) {
  // At least 164 bytes are needed, so the substr below gets the whole field.
  if (header.size() < kDateTimeOffset + kDateTimeSize) return std::nullopt;
  std::string_view text = header.substr(kDateTimeOffset, kDateTimeSize);
  // Without a NUL, find gives npos and all 20 bytes are kept.
  text = text.substr(0, text.find('\0'));
  take_blanks(text);
  // SEAdog's weekday first.
  if (text.size() > 3 && text[0] > '9') {
    text.remove_prefix(3);
    take_blanks(text);
  }
  const std::optional<unsigned> day = take_number(text);
  take_blanks(text);
  // The length test guards the three reads of the month name below.
  if (!day || text.size() < 3) return std::nullopt;
  const char name[3] = {upper_ascii(text[0]), upper_ascii(text[1]), upper_ascii(text[2])};
  unsigned month = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    // An unknown name leaves month at 0, which the range test further down refuses.
    if (std::string_view(name, 3) == kMonths[i]) month = static_cast<unsigned>(i + 1);
  }
  text.remove_prefix(3);
  take_blanks(text);
  const std::optional<unsigned> year = take_number(text);
  take_blanks(text);
  const std::optional<unsigned> hour = take_number(text);
  if (!year || !hour || !take(text, ':')) return std::nullopt;
  const std::optional<unsigned> minute = take_number(text);
  if (!minute) return std::nullopt;
  unsigned second = 0;
  // Seconds may be absent and then count as 0, but a colon with no digit after it voids the date.
  if (take(text, ':')) {
    const std::optional<unsigned> s = take_number(text);
    if (!s) return std::nullopt;
    second = *s;
  }
  if (month == 0 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || second > 59) {
    return std::nullopt;
  }
  // 80 becomes 1980 and 79 becomes 2079.
  const int64_t full_year = *year >= 80 ? 1900 + *year : 2000 + *year;
  // "01 Jan 80  01:02:03" is 3652 days, 315532800 seconds, plus 3723, giving 315536523.
  return days_from_civil({full_year, month, *day}) * 86400 + *hour * 3600 + *minute * 60 + second;
}

}  // namespace novra
