// The run summary.
#include "app/summary.h"

#include "app/texts.h"
#include "dos/timing.h"

namespace novra {

std::string elapsed(const LocalTime& start, const LocalTime& end) {
  constexpr int32_t kDay = 24 * 3600;
  int32_t seconds = seconds_of_day(end) - seconds_of_day(start);
  // Start 23:59:50 and end 00:00:10 give 10 - 86390 = -86380, and a day added makes 20 seconds. A
  // run longer than a day shows only what is past its whole days.
  if (seconds < 0) seconds += kDay;
  return clock_text(seconds);
}

// A POSIX exit status keeps only its low byte: 256 changed messages would otherwise read as 0.
int exit_code_of(const Totals& totals) { return totals.modified > 255 ? 255 : totals.modified; }

void print_summary(Output& out, Clock& clock, const LocalTime& start,
                   const std::vector<StoreCount>& counts, bool dry_run) {
  const LocalTime end = clock.local_time();
  out.line(Say::kSummary, "");
  for (const StoreCount& count : counts) {
    const std::string line = count.of == StoreCount::Of::kNodes
                                 ? texts::nodes_modified(count.modified)
                                 : texts::modified(count.modified);
    out.line(Say::kSummary, line + std::string(dry_run ? texts::kDryRun : ""));
  }
  out.line(Say::kSummary, texts::elapsed_time(elapsed(start, end)));
}

}  // namespace novra
