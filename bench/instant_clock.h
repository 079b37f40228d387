// An instant clock that keeps nothing: each sleep moves the tick count on at once. The test
// clock also logs every pause, which grows with the number of files; the memory figures of the
// benchmark must show only what the program itself keeps.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace novra {

class InstantClock final : public Clock {
 public:
  uint32_t ticks() override { return ticks_; }
  void sleep_until_next_tick() override { ++ticks_; }
  LocalTime local_time() override { return {12, 0, 0, 0}; }

 private:
  uint32_t ticks_ = 0;
};

}  // namespace novra
