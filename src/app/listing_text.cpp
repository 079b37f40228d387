// Ages, times and columns of the listings.
#include "app/listing_text.h"

#include <cstdio>

#include "base/calendar.h"

namespace novra {

std::string utc_text(int64_t seconds) {
  // Rounds down before 1970 too, where plain division would round toward zero: -1 gives (-1 -
  // 86399) / 86400 = -1, the day before, and of_day becomes 86399, which shows as 23:59.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const CivilDate date = civil_from_days(days);
  const int64_t of_day = seconds - days * 86400;
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld UTC",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(of_day / 3600), static_cast<long long>(of_day % 3600 / 60));
  return text;
}

std::string age_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[64];
  // At most two units are shown, and what is left below the smaller one is dropped, not rounded:
  // 273599 seconds is 3d03h, one second short of 3d04h.
  if (seconds >= 86400) {
    std::snprintf(text, sizeof text, "%lldd%02lldh", static_cast<long long>(seconds / 86400),
                  static_cast<long long>(seconds % 86400 / 3600));
  } else if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
  } else if (seconds >= 60) {
    std::snprintf(text, sizeof text, "%lldm", static_cast<long long>(seconds / 60));
  } else {
    std::snprintf(text, sizeof text, "%llds", static_cast<long long>(seconds));
  }
  return text;
}

std::string padded(std::string text, std::size_t width, bool right) {
  // Must come before the subtraction below, which is unsigned and would wrap for a text longer
  // than the column.
  if (text.size() >= width) return text + " ";
  const std::string blanks(width - text.size(), ' ');
  return (right ? blanks + text : text + blanks) + " ";
}

}  // namespace novra
