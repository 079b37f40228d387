// Waiting for a lock another program holds: tried once a clock tick, for a bounded time, never
// broken. The --lock file and a JAM base's lock wait the same way.
#pragma once

#include <functional>

#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// Makes `attempt` (a try that gives kLocked while another program holds the lock) once a clock
/// tick until it gives anything else or `wait_seconds` have passed, and gives what the last try
/// gave: kLocked when the wait is over. Interrupted tries are made again. What the console keeps
/// goes out before each tick waited; `on_first_busy` is called when the first try finds the lock
/// held.
SysErr wait_for_lock(Clock& clock, Output& out, int wait_seconds,
                     const std::function<SysErr()>& attempt,
                     const std::function<void()>& on_first_busy = {});

}  // namespace novra
