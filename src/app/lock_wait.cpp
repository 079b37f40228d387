// The bounded wait for a lock.
#include "app/lock_wait.h"

#include "dos/timing.h"

namespace novra {
namespace {

// The PC clock's ticks in 100 seconds: 100 x 1,193,182 / 65,536.
constexpr uint32_t kTicksPer100Seconds = 1821;

}  // namespace

SysErr wait_for_lock(Clock& clock, Output& out, int wait_seconds,
                     const std::function<SysErr()>& attempt,
                     const std::function<void()>& on_first_busy) {
  const uint32_t ticks = static_cast<uint32_t>(wait_seconds) * kTicksPer100Seconds / 100;
  for (uint32_t waited = 0;; ++waited) {
    const SysErr err = unless_interrupted(attempt);
    if (err != SysErr::kLocked || waited >= ticks) return err;
    if (waited == 0 && on_first_busy) on_first_busy();
    out.flush();
    delay_ticks(clock, 1);
  }
}

}  // namespace novra
