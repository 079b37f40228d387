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

/// How a wait for a lock ended: the lock is held (or the try went through), another program
/// still held it when the wait was over, or the try failed otherwise with `err`.
struct LockWait {
  enum class Outcome { kHeld, kBusy, kFailed };
  Outcome outcome = Outcome::kHeld;
  SysErr err = SysErr::kNone;
};

/// Makes `attempt` (a try that gives kLocked while another program holds the lock) once a clock
/// tick until it gives anything else or `wait_seconds` have passed. Interrupted tries are made
/// again. What the console keeps goes out before each tick waited; the lines of `said` are said
/// as the wait goes and as it ends.
LockWait wait_for_lock(Clock& clock, Output& out, int wait_seconds, const LockTexts& said,
                       const std::function<SysErr()>& attempt);

}  // namespace novra
