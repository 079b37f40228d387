// A clock whose ticks advance at once: pauses cost nothing and are logged by their length.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace novra {

class FakeClock final : public Clock {
 public:
  /// The tick count starts at `start_ticks`; the time of day is `time` until changed.
  explicit FakeClock(uint32_t start_ticks = 0, LocalTime time = {12, 0, 0, 0})
      : ticks_(start_ticks), time_(time) {}

  // A reading of the tick count that does not directly follow a sleep starts a new pause: a
  // pause always reads the count once before it first sleeps.
  uint32_t ticks() override {
    if (!last_was_sleep_) pauses_.push_back(0);
    last_was_sleep_ = false;
    return ticks_;
  }
  void sleep_until_next_tick() override {
    ++ticks_;
    if (!pauses_.empty()) ++pauses_.back();
    last_was_sleep_ = true;
  }
  LocalTime local_time() override {
    LocalTime now = time_;
    if (!times_.empty()) {
      now = times_.front();
      times_.erase(times_.begin());
    }
    return now;
  }

  /// Times of day handed out one per call, before the fixed one.
  void queue_times(std::vector<LocalTime> times) { times_ = std::move(times); }
  void set_time(LocalTime time) { time_ = time; }

  /// Ticks waited by each pause, in order (a pause of 0 ticks reads no tick and is not logged).
  std::vector<uint32_t> pauses() const {
    std::vector<uint32_t> nonempty;
    for (uint32_t p : pauses_) {
      if (p != 0) nonempty.push_back(p);
    }
    return nonempty;
  }
  uint32_t now() const { return ticks_; }

 private:
  uint32_t ticks_;
  LocalTime time_;
  std::vector<LocalTime> times_;
  std::vector<uint32_t> pauses_;
  bool last_was_sleep_ = false;
};

}  // namespace novra
