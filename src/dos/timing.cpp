// Pauses and the time of day above the platform clock.
#include "dos/timing.h"

namespace novra {

void delay_ticks(Clock& clock, uint32_t n) {
  if (n != 0) clock.wait_ticks(n);
}

void delay_seconds(Clock& clock, uint16_t n) { delay_ticks(clock, uint32_t{n} * 18u); }

int32_t seconds_of_day(const LocalTime& time) {
  return time.hour * 3600 + time.minute * 60 + time.second + (time.hundredths >= 50 ? 1 : 0);
}

std::string clock_text(int32_t seconds) {
  std::string text(8, ':');
  auto two = [&text](std::size_t at, int32_t value) {
    text[at] = static_cast<char>('0' + (value / 10) % 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, seconds / 3600);
  two(3, seconds / 60 % 60);
  two(6, seconds % 60);
  return text;
}

}  // namespace novra
