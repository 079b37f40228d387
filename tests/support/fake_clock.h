// A clock whose ticks advance at once: pauses cost nothing, and the clock keeps a record of each
// wait it was asked for and how long it lasted.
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

  uint32_t ticks() override { return ticks_; }
  /// Waits as every clock does, one tick at a time, and records how many ticks passed.
  void wait_ticks(uint32_t n) override {
    const uint32_t start = ticks_;
    Clock::wait_ticks(n);
    pauses_.push_back(ticks_ - start);
  }
  LocalTime local_time() override {
    LocalTime now = time_;
    if (!times_.empty()) {
      now = times_.front();
      times_.erase(times_.begin());
    }
    return now;
  }

  int64_t unix_time() override { return unix_time_; }
  void set_unix_time(int64_t seconds) { unix_time_ = seconds; }

  /// Times of day handed out one per call, before the fixed one.
  void queue_times(std::vector<LocalTime> times) { times_ = std::move(times); }
  void set_time(LocalTime time) { time_ = time; }

  /// The ticks that passed in each wait the clock was asked for, in order.
  const std::vector<uint32_t>& pauses() const { return pauses_; }
  uint32_t now() const { return ticks_; }

 protected:
  void sleep_until_next_tick() override { ++ticks_; }

 private:
  uint32_t ticks_;
  LocalTime time_;
  int64_t unix_time_ = 1798156800;  // 2026-12-25 00:00:00 UTC
  std::vector<LocalTime> times_;
  std::vector<uint32_t> pauses_;
};

}  // namespace novra
