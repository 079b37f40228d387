// The one error trap: every numbered failure of a step arrives here.
#pragma once

#include "base/failure.h"
#include "run/run_state.h"

namespace novra {

/// Where the run goes on after a failure.
enum class EntryPoint {
  kStart,       // the start of the run (not a trap outcome)
  E1,           // the header lines
  E2,           // the usage screen
  E3,           // the scan's pause before the next search
  E4,           // the end of TAKE_NUMBER
  kEndProcess,  // the error report has been printed; the process ends with exit code 0
};

/// 5: the usage screen. 13: the file is passed over. 14 in the scan: the message is given up.
/// 53: the current folder is scanned. Anything else: the report, and the end of the run.
EntryPoint ERROR_TRAP(RunState& s, const Failure& failure);

/// The report of an unexpected failure.
void print_unexpected_error(RunState& s);

}  // namespace novra
