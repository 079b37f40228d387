// The run summary.
#include "app/summary.h"

#include "app/texts.h"
#include "dos/timing.h"

namespace novra {

std::string elapsed(const LocalTime& start, const LocalTime& end) {
  constexpr int32_t kDay = 24 * 3600;
  int32_t seconds = seconds_of_day(end) - seconds_of_day(start);
  if (seconds < 0) seconds += kDay;
  return clock_text(seconds);
}

int exit_code_of(const Totals& totals) { return totals.modified > 255 ? 255 : totals.modified; }

void print_summary(Output& out, Clock& clock, const LocalTime& start, const Totals& totals,
                   bool dry_run, bool nodes) {
  const LocalTime end = clock.local_time();
  out.line(Say::kSummary, "");
  out.line(Say::kSummary,
           (nodes ? texts::nodes_modified(totals.modified) : texts::modified(totals.modified)) +
               std::string(dry_run ? texts::kDryRun : ""));
  out.line(Say::kSummary, texts::elapsed_time(elapsed(start, end)));
}

}  // namespace novra
