// The bounded wait for a lock.
#include "app/lock_wait.h"

#include "app/texts.h"
#include "dos/timing.h"

namespace novra {
namespace {

// The PC clock's ticks in 100 seconds: 100 x 1,193,182 / 65,536.
constexpr uint32_t kTicksPer100Seconds = 1821;

SysErr tried(Clock& clock, Output& out, int wait_seconds, const std::string& waiting,
             const std::function<SysErr()>& attempt) {
  const uint32_t ticks = static_cast<uint32_t>(wait_seconds) * kTicksPer100Seconds / 100;
  for (uint32_t waited = 0;; ++waited) {
    const SysErr err = unless_interrupted(attempt);
    if (err != SysErr::kLocked || waited >= ticks) return err;
    if (waited == 0 && !waiting.empty()) out.diagnostic(waiting);
    out.flush();
    delay_ticks(clock, 1);
  }
}

}  // namespace

LockWait wait_for_lock(Clock& clock, Output& out, int wait_seconds, const LockTexts& said,
                       const std::function<SysErr()>& attempt) {
  const SysErr err = tried(clock, out, wait_seconds, said.waiting, attempt);
  switch (err) {
    case SysErr::kNone: return {LockWait::Outcome::kHeld, err};
    case SysErr::kLocked:
      if (!said.busy.empty()) out.diagnostic(said.busy);
      return {LockWait::Outcome::kBusy, err};
    default:
      if (said.path) out.diagnostic(texts::lock_failed(*said.path, err));
      return {LockWait::Outcome::kFailed, err};
  }
}

}  // namespace novra
