// FINISH_RUN and ELAPSED.
#include "run/finish_run.h"

#include "dos/console.h"
#include "dos/timing.h"
#include "base/text.h"

namespace novra {
namespace {

// Reads two digits without a bounds check, relying on ELAPSED's test for 8 characters; "47" gives
// 4 * 10 + 7.
int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

void put_two(std::string& text, std::size_t at, int value) {
  text[at] = static_cast<char>('0' + (value / 10) % 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string ELAPSED(std::string_view start, std::string_view end) {
  if (start.size() < 8 || end.size() < 8) return "ERROR   ";
  int seconds = two_digits(end, 6) - two_digits(start, 6);
  int minutes = two_digits(end, 3) - two_digits(start, 3);
  int hours = two_digits(end, 0) - two_digits(start, 0);
  // Borrows run from seconds up, since each may push the next unit below zero. 23:59:50 to
  // 00:00:10 gives -40, -59, -23; seconds become 20, minutes -60 and then 0, hours -24 and then 0:
  // 00:00:20.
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

void SET_EXIT_CODE(RunState& s, int code) { s.exit_code = code & 0xFF; }

int FINISH_RUN(RunState& s) {
  s.stage = kStageMessage;
  const std::string end_time = TIME_OF_DAY(s.clock);
  const std::string elapsed = ELAPSED(s.START_TIME, end_time);
  PRINT_LINE(s.console, "");
  PRINT_LINE(s.console, cat({"Messages modified -", NUMBER_TEXT(s.MSGS_MODIFIED)}));
  PRINT_LINE(s.console, cat({"Elapsed Time      - ", elapsed}));
  // The cap comes before SET_EXIT_CODE's mask, which alone would turn 256 changes into exit code
  // 0, the same as no change.
  SET_EXIT_CODE(s, s.MSGS_MODIFIED > 255 ? 255 : s.MSGS_MODIFIED);
  return s.exit_code;
}

}  // namespace novra
