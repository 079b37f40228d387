// The elapsed time and the exit code.
#include "app/summary.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(Elapsed, Table) {
  const struct {
    const char* start;
    const char* end;
    const char* elapsed;
  } cases[] = {
      {"23:59:50", "00:00:10", "00:00:20"}, {"10:00:30", "10:01:15", "00:00:45"},
      {"09:59:59", "10:00:00", "00:00:01"}, {"12:34:56", "12:34:56", "00:00:00"},
      {"24:00:00", "00:00:05", "00:00:05"}, {"13:00:00", "12:00:00", "23:00:00"},
      {"00:00:00", "23:59:59", "23:59:59"}, {"1:00:00", "10:00:00", "ERROR   "},
      {"10:00:00", "", "ERROR   "},
  };
  for (const auto& c : cases) EXPECT_EQ(elapsed(c.start, c.end), c.elapsed) << c.start;
}

TEST(ExitCode, TheCountAtMost255) {
  for (const int32_t count : {0, 1, 255, 256, 40000}) {
    EXPECT_EQ(exit_code_of(Totals{count}), count > 255 ? 255 : count) << count;
  }
}

}  // namespace
}  // namespace novra
