// Pauses counted in changes of the BIOS clock tick count (about 18.2 a second), and the time of
// day as the DOS clock gives it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace novra {

/// One wait of the clock until the low 16 bits of the tick count have changed `n` times; every
/// change counts, the midnight reset too. The first change may come at any moment, so the wait
/// lasts between n-1 and n tick periods. A pause of 0 ticks asks the clock for nothing.
void delay_ticks(Clock& clock, uint32_t n);

/// Waits n x 18 changes of the tick count (an exact 32-bit product): about n seconds.
void delay_seconds(Clock& clock, uint16_t n);

/// The time of day in whole seconds, rounded to the nearest one with the carry passed on, so
/// that from 23:59:59.50 on it is 86,400 (24:00:00).
int32_t seconds_of_day(const LocalTime& time);

/// A number of seconds as hh:mm:ss.
std::string clock_text(int32_t seconds);

}  // namespace novra
