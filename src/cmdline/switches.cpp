// Switch conflicts, the file-attach notice and the usage screen.
#include "cmdline/switches.h"

#include <string_view>

#include "cmdline/command_line.h"
#include "dos/console.h"

namespace novra {

// Checks the switches for contradictions and prints the notice and the help text. CHECK_SWITCHES
// relies on SWITCHES being filled already, and ATTACH_NOTICE_STATE carries over between calls to
// keep the notice from repeating.
void CHECK_SWITCHES(RunState& s) {
  s.SWITCH_CONFLICT = 0;
  // The search is by substring: "/XH" counts as "/X" but not as "/H", so "/XH /XC" is no conflict
  // while "/XH /C" is.
  if (HAS_SWITCH(s, "/C") && HAS_SWITCH(s, "/H")) s.SWITCH_CONFLICT = 1;
  if (HAS_SWITCH(s, "/X") && HAS_SWITCH(s, "/H")) s.SWITCH_CONFLICT = 1;
  if (HAS_SWITCH(s, "/X") && HAS_SWITCH(s, "/C")) s.SWITCH_CONFLICT = 1;
  if (s.ATTACH_NOTICE_STATE == 0 && HAS_SWITCH(s, "/F")) s.ATTACH_NOTICE_STATE = 1;
  if (s.ATTACH_NOTICE_STATE == 1) {
    PRINT_LINE(s.console, "");
    PRINT_LINE(s.console, "Processing file attach messages only");
    PRINT_LINE(s.console, "");
  }
  // Set even when nothing was printed, so the 0 and 1 tests above fail on later calls.
  s.ATTACH_NOTICE_STATE = 2;
}

void SHOW_USAGE(RunState& s) {
  static constexpr std::string_view kUsage[] = {
      "Syntax: NOVRA NET/NODE.POINT /SWITCH(ES)",
      "",
      "Valid Switches:",
      "/C  - set messages to CRASH",
      "/H  - set messages to HOLD",
      "",
      "/XH - Strip HOLD bit from messages",
      "/XC - Strip CRASH bit from messages",
      "",
      "/F  - process file attach messages ONLY",
      "",
      "Refer to the documentation for more details",
  };
  for (std::string_view line : kUsage) PRINT_LINE(s.console, line);
}

}  // namespace novra
