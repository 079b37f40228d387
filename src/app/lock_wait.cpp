// The bounded wait for a lock.
#include "app/lock_wait.h"

#include "app/texts.h"
#include "dos/timing.h"

namespace novra {
namespace {

// The PC clock's ticks in 100 seconds: 100 x 1,193,182 / 65,536.
constexpr uint32_t kTicksPer100Seconds = 1821;

LockWait tried(Clock& clock, Output& out, int wait_seconds, const std::string& waiting,
               const std::function<LockWait()>& attempt) {
  // Whole ticks, the rest cut off: 1 second gives 1821 / 100 = 18. A wait of 0 gives 0 ticks, so a
  // busy lock is tried once and no delay follows.
  const uint32_t ticks = static_cast<uint32_t>(wait_seconds) * kTicksPer100Seconds / 100;
  for (uint32_t waited = 0;; ++waited) {
    const LockWait tried = unless_interrupted([&] { return attempt(); });
    // Checked after the try, so there is one try more than ticks waited: with 18 ticks, the 19th
    // try follows the last delay and its outcome is the one returned.
    if (tried.outcome != LockWait::Outcome::kBusy || waited >= ticks) return tried;
    // Reached only when a delay follows, so a wait of 0 seconds never says this line.
    if (waited == 0 && !waiting.empty()) out.diagnostic(waiting);
    out.flush();
    delay_ticks(clock, 1);
  }
}

}  // namespace

LockWait lock_try(SysErr said) {
  switch (said) {
    case SysErr::kNone: return {LockWait::Outcome::kHeld, said};
    case SysErr::kLocked: return {LockWait::Outcome::kBusy, said};
    default: return {LockWait::Outcome::kFailed, said};
  }
}

LockWait wait_for_lock(Clock& clock, Output& out, int wait_seconds, const LockTexts& said,
                       const std::function<LockWait()>& attempt) {
  const LockWait ended = tried(clock, out, wait_seconds, said.waiting, attempt);
  // A lock that was had adds no line here, even if the wait for it was announced.
  switch (ended.outcome) {
    case LockWait::Outcome::kHeld: break;
    case LockWait::Outcome::kBusy:
      if (!said.busy.empty()) out.diagnostic(said.busy, LogLevel::kError);
      break;
    case LockWait::Outcome::kFailed:
      if (said.path) out.diagnostic(texts::lock_failed(*said.path, ended.err), LogLevel::kError);
      break;
  }
  return ended;
}

}  // namespace novra
