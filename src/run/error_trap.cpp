// ERROR_TRAP.
#include "run/error_trap.h"

#include "dos/console.h"
#include "base/text.h"

namespace novra {

// Setting the stage first means that a failure while printing, which carries no location of its
// own, is placed at 1090 rather than at the step that failed before.
void print_unexpected_error(RunState& s) {
  s.stage = kStageMessage;
  PRINT_LINE(s.console, "");
  PRINT_TEXT(s.console, cat({s.BEEP, " Unexpected Error ", NUMBER_TEXT(s.ERROR_CODE)}));
  PRINT_LINE(s.console, cat({" at ", NUMBER_TEXT(s.ERROR_LOCATION)}));
  PRINT_LINE(s.console, "");
}

EntryPoint ERROR_TRAP(RunState& s, const Failure& failure) {
  s.ERROR_CODE = failure.number;
  // A negative location means the failure carries none, so the current stage stands in: -1 during
  // stage 2 is reported as 2. This has to come before any case changes the stage.
  s.ERROR_LOCATION = failure.location >= 0 ? failure.location : s.stage;
  switch (s.ERROR_CODE) {
    case kBadPosition:
      return EntryPoint::E2;
    case kTypeMismatch:
      return EntryPoint::E4;
    case kOutOfTextSpace:
      // Outside the scan no message can be given up: the failure is reported like any other.
      if (!s.scan_started) break;
      s.stage = kStageMessage;
      PRINT_LINE(s.console, "");
      PRINT_LINE(s.console, cat({"Message too large to process! - Skiiping #", s.MSG_NUMBER}));
      s.message.reset();
      return EntryPoint::E3;
    case kFileNotFound:
      s.NETMAIL_DIR.clear();
      return EntryPoint::E1;
    default:
      break;
  }
  print_unexpected_error(s);
  return EntryPoint::kEndProcess;
}

}  // namespace novra
