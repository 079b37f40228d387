// The DateTime field as a date: FTS-0001's form and SEAdog's, two-digit years, and fields that
// are no date.
#include "netmail/date_written.h"

#include <gtest/gtest.h>

#include <string>

#include "base/calendar.h"
#include "netmail/header.h"

namespace novra {
namespace {

std::string header_dated(std::string_view field) {
  std::string header(kHeaderSize, '\0');
  header.replace(kDateTimeOffset, std::min(field.size(), kDateTimeSize), field.substr(0, kDateTimeSize));
  return header;
}

TEST(DateWritten, FormsAndYears) {
  const auto at = [](int64_t y, unsigned m, unsigned d, int64_t seconds) {
    return days_from_civil({y, m, d}) * 86400 + seconds;
  };
  struct Case {
    std::string_view field;
    std::optional<int64_t> written;
  } cases[] = {
      {"23 Dec 26  12:00:00", at(2026, 12, 23, 12 * 3600)},
      {"01 Jan 80  00:00:01", at(1980, 1, 1, 1)},
      {"31 dec 79  23:59:59", at(2079, 12, 31, 86399)},  // any case of the month
      {"Fri 25 Dec 26 11:05", at(2026, 12, 25, 11 * 3600 + 5 * 60)},  // SEAdog
      {" 5 Feb 99  7:08:09", at(1999, 2, 5, 7 * 3600 + 8 * 60 + 9)},
      {"", std::nullopt},
      {"garbage", std::nullopt},
      {"32 Dec 26  12:00:00", std::nullopt},
      {"23 Foo 26  12:00:00", std::nullopt},
      {"23 Dec 26  24:00:00", std::nullopt},
      {"23 Dec 26", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_EQ(date_written(header_dated(c.field)), c.written);
  }
  EXPECT_EQ(date_written(std::string(100, ' ')), std::nullopt);  // no whole field
}

}  // namespace
}  // namespace novra
