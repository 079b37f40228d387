// Pauses count changes of the low 16 bits of the tick count; the time of day is rounded.
#include "dos/timing.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace novra {
namespace {

TEST(Delay, CountsChanges) {
  FakeClock clock;
  delay_ticks(clock, 0);
  delay_seconds(clock, 0);
  EXPECT_EQ(clock.now(), 0u);
  delay_ticks(clock, 1);
  delay_ticks(clock, 5);
  delay_seconds(clock, 1);
  delay_seconds(clock, 8);
  EXPECT_EQ(clock.pauses(), (std::vector<uint32_t>{1, 5, 18, 144}));
}

TEST(Delay, SecondsAreAnExact32BitProduct) {
  for (const auto& [n, changes] : {std::pair<uint16_t, uint32_t>{32768, 589824},
                                   {65535, 1179630}}) {
    FakeClock clock;
    delay_seconds(clock, n);
    EXPECT_EQ(clock.now(), changes) << n;
  }
}

TEST(Delay, TheWrapOfTheLow16BitsIsOneMoreChange) {
  FakeClock clock(0xFFFE);
  delay_ticks(clock, 5);
  EXPECT_EQ(clock.now(), 0xFFFEu + 5);
}

// A clock whose count changes only every other sleep: the pause still waits for n changes.
class SlowClock final : public Clock {
 public:
  uint32_t ticks() override { return sleeps_ / 2; }
  void sleep_until_next_tick() override { ++sleeps_; }
  LocalTime local_time() override { return {}; }
  int64_t unix_time() override { return 0; }
  uint32_t sleeps_ = 0;
};

TEST(Delay, SleepsThatSeeNoChangeAreNotCounted) {
  SlowClock clock;
  delay_ticks(clock, 5);
  EXPECT_EQ(clock.ticks(), 5u);
}

TEST(TimeOfDay, RoundsToTheNearestSecondWithCarry) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{9, 5, 7, 0}, "09:05:07"},   {{12, 0, 0, 49}, "12:00:00"}, {{12, 0, 0, 50}, "12:00:01"},
      {{12, 59, 59, 99}, "13:00:00"}, {{23, 59, 59, 50}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(seconds_of_day(c.time)), c.text) << c.text;
}

}  // namespace
}  // namespace novra
