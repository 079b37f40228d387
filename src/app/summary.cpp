// The run summary.
#include "app/summary.h"

#include "app/texts.h"
#include "dos/timing.h"

namespace novra {
namespace {

int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

void put_two(std::string& text, std::size_t at, int value) {
  text[at] = static_cast<char>('0' + (value / 10) % 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string elapsed(std::string_view start, std::string_view end) {
  if (start.size() < 8 || end.size() < 8) return "ERROR   ";
  int seconds = two_digits(end, 6) - two_digits(start, 6);
  int minutes = two_digits(end, 3) - two_digits(start, 3);
  int hours = two_digits(end, 0) - two_digits(start, 0);
  if (seconds < 0) {
    seconds += 60;
    --minutes;
  }
  if (minutes < 0) {
    minutes += 60;
    --hours;
  }
  if (hours < 0) hours += 24;
  std::string text = "00:00:00";
  put_two(text, 0, hours);
  put_two(text, 3, minutes);
  put_two(text, 6, seconds);
  return text;
}

int exit_code_of(const Totals& totals) { return totals.modified > 255 ? 255 : totals.modified; }

void print_summary(Output& out, Clock& clock, std::string_view start_time, const Totals& totals,
                   bool dry_run) {
  const std::string end_time = time_of_day(clock);
  out.line(Say::kSummary, "");
  out.line(Say::kSummary,
           texts::modified(totals.modified) + std::string(dry_run ? texts::kDryRun : ""));
  out.line(Say::kSummary, texts::elapsed_time(elapsed(start_time, end_time)));
}

}  // namespace novra
