// The end of a run that finished its scan or showed the usage screen: how many messages were
// changed, how long the run took, and the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "app/output.h"
#include "platform/platform.h"

namespace novra {

/// What a run counts as it goes.
struct Totals {
  int32_t modified = 0;  // messages (outbound nodes) changed (or, in a dry run, that would be)
  int32_t skipped = 0;   // messages passed over with a skip line or a diagnostic
};

/// HH:MM:SS from one time of day to the other, each in whole seconds as the clock shows it,
/// midnight passed by adding 24 hours.
std::string elapsed(const LocalTime& start, const LocalTime& end);

/// The exit code: the number of messages modified, at most 255.
int exit_code_of(const Totals& totals);

/// Prints the summary: an empty line, the count (marked in a dry run) of messages, or of nodes
/// for the outbound, and the elapsed time since `start`.
void print_summary(Output& out, Clock& clock, const LocalTime& start, const Totals& totals,
                   bool dry_run, bool nodes = false);

}  // namespace novra
