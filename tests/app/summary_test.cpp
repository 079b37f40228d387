// The elapsed time.
#include "app/summary.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// From one time of day to the other as the clock shows them: whole seconds, rounded with the
// carry, midnight passed by adding 24 hours.
TEST(Elapsed, Table) {
  const struct {
    LocalTime start;
    LocalTime end;
    const char* elapsed;
  } cases[] = {
      {{23, 59, 50, 0}, {0, 0, 10, 0}, "00:00:20"},  {{10, 0, 30, 0}, {10, 1, 15, 0}, "00:00:45"},
      {{9, 59, 59, 0}, {10, 0, 0, 0}, "00:00:01"},   {{12, 34, 56, 0}, {12, 34, 56, 0}, "00:00:00"},
      {{23, 59, 59, 50}, {0, 0, 5, 0}, "00:00:05"},  {{13, 0, 0, 0}, {12, 0, 0, 0}, "23:00:00"},
      {{0, 0, 0, 0}, {23, 59, 59, 0}, "23:59:59"},   {{10, 0, 0, 49}, {10, 0, 1, 50}, "00:00:02"},
      {{0, 0, 0, 0}, {23, 59, 59, 50}, "24:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(elapsed(c.start, c.end), c.elapsed);
  }
}

}  // namespace
}  // namespace novra
