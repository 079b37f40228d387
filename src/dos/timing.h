// Pauses counted in changes of the clock tick count, and the time-of-day text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace novra {

/// Waits until the low 16 bits of the tick count have changed `n` times.
void DELAY_TICKS(Clock& clock, uint16_t n);
/// Waits n x 18 changes (an exact 32-bit product).
void DELAY_SECONDS(Clock& clock, uint16_t n);
void delay_changes(Clock& clock, uint32_t changes);

/// hh:mm:ss, the seconds rounded to the nearest whole second with the carry passed on, so that
/// from 23:59:59.50 on the hours read 24.
std::string TIME_OF_DAY(Clock& clock);
std::string time_of_day_text(const LocalTime& time);

}  // namespace novra
