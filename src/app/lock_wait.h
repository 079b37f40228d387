// Waiting for a lock another program holds: tried once a clock tick, for a bounded time, never
// broken. The --lock file, the netmail folder's lock, a JAM base's lock and a busy outbound node
// wait the same way, and each wait says its own lines.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// What a wait says of the lock it waits for: `waiting` when the first try finds it held,
/// `busy` when the wait is over and it is still held, and a lock that cannot be had at all is
/// said of `path` (texts::lock_failed). An empty text, or no path, is not said: the caller's
/// own line tells of it.
struct LockTexts {
  std::string waiting;
  std::string busy;
  std::optional<std::string> path;
};

/// How a try at a lock, and a wait made of such tries, ended: the lock is held (or the try went
/// through), another program holds it (still, when the wait was over), or the try failed
/// otherwise with `err`. `err` is only ever what a system call said.
struct LockWait {
  enum class Outcome { kHeld, kBusy, kFailed };
  Outcome outcome = Outcome::kHeld;
  SysErr err = SysErr::kNone;
};

/// What a try's system call said: kInterrupted only with kFailed, so that unless_interrupted
/// makes such a try again.
inline SysErr error_of(const LockWait& tried) { return tried.err; }

/// A try made by one system call, by what it said: kNone had the lock, kLocked is another
/// program's lock, anything else failed.
LockWait lock_try(SysErr said);

/// Makes `attempt` once a clock tick until it is anything but kBusy or `wait_seconds` have
/// passed. Tries that failed interrupted are made again. What the console keeps goes out before
/// each tick waited; the lines of `said` are said as the wait goes and as it ends.
LockWait wait_for_lock(Clock& clock, Output& out, int wait_seconds, const LockTexts& said,
                       const std::function<LockWait()>& attempt);

}  // namespace novra
