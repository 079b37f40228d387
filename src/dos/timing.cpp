// Pauses and the time of day above the platform clock.
#include "dos/timing.h"

namespace novra {

void delay_ticks(Clock& clock, uint32_t n) {
  if (n == 0) return;
  uint16_t last = static_cast<uint16_t>(clock.ticks());
  uint32_t counted = 0;
  while (counted < n) {
    clock.sleep_until_next_tick();
    const auto now = static_cast<uint16_t>(clock.ticks());
    if (now != last) {
      ++counted;
      last = now;
    }
  }
}

void delay_seconds(Clock& clock, uint16_t n) { delay_ticks(clock, uint32_t{n} * 18u); }

std::string time_of_day_text(const LocalTime& time) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second + (time.hundredths >= 50 ? 1 : 0);
  if (second >= 60) {
    second -= 60;
    ++minute;
  }
  if (minute >= 60) {
    minute -= 60;
    ++hour;
  }
  std::string text(8, ':');
  auto two = [&text](std::size_t at, int value) {
    text[at] = static_cast<char>('0' + (value / 10) % 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, hour);
  two(3, minute);
  two(6, second);
  return text;
}

std::string time_of_day(Clock& clock) { return time_of_day_text(clock.local_time()); }

}  // namespace novra
