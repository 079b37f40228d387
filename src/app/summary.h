// The end of a run that finished its scans or showed the usage screen: how many messages (and
// outbound nodes) were changed, how long the run took, and the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

/// What the summary counts of one store of the run: the messages of a folder or a JAM base
/// changed, or the nodes of an outbound.
struct StoreCount {
  enum class Of : uint8_t { kMessages, kNodes };
  Of of = Of::kMessages;
  int32_t modified = 0;
};

/// Prints the summary: an empty line, the count (marked in a dry run) of each store in the order
/// the run scans them (messages, then an outbound's nodes), and the elapsed time since `start`.
void print_summary(Output& out, Clock& clock, const LocalTime& start,
                   const std::vector<StoreCount>& counts, bool dry_run);

}  // namespace novra
