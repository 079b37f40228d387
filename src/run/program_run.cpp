// The run's one sequence of steps.
#include "run/program_run.h"

#include "cmdline/command_line.h"
#include "cmdline/config_file.h"
#include "cmdline/switches.h"
#include "dos/console.h"
#include "dos/timing.h"
#include "netmail/header.h"
#include "netmail/scan_folder.h"
#include "run/error_trap.h"
#include "run/finish_run.h"
#include "base/text.h"
#include "run/titles.h"

namespace novra {
namespace {

constexpr uint16_t kTitlePauseSeconds = 8;  // 144 ticks

void PRINT_HEADER(RunState& s) {
  s.stage = kStageMain;
  PRINT_LINE(s.console, s.TITLE_LINE_1);
  DELAY_SECONDS(s.clock, kTitlePauseSeconds);
  PRINT_LINE(s.console, "");
  PRINT_LINE(s.console, s.TITLE_LINE_2);
  PRINT_LINE(s.console, "");
  PRINT_LINE(s.console, cat({"Scanning ", s.NETMAIL_DIR, " ..."}));
  PRINT_LINE(s.console, "");
  s.BEEP.assign(1, '\a');  // the bell character
  s.NAME_BUF.assign(12, ' ');
  s.HEADER_BUF.assign(kHeaderBufSize, ' ');
}

// Returns the exit code, or nothing when the run ended without a summary (exit code 0).
int run_from(RunState& s, EntryPoint entry, const std::vector<std::string>& args) {
  ScanEnd scan = ScanEnd::kCompleted;
  switch (entry) {
    case EntryPoint::kStart:
      s.stage = kStageStartUp;
      s.START_TIME = TIME_OF_DAY(s.clock);
      s.BACKSPACES.assign(15, '\b');
      TAKE_CMD_LINE(s, args);
      DECODE_TITLES(s);
      SPLIT_COMMAND_LINE(s);
      s.stage = kStageMain;
      READ_CONFIG(s);
      [[fallthrough]];
    case EntryPoint::E1:
      PRINT_HEADER(s);
      if (s.SWITCHES.empty()) {
        SHOW_USAGE(s);
        break;
      }
      scan = SCAN_FOLDER(s);
      break;
    case EntryPoint::E2:
      s.stage = kStageMain;
      SHOW_USAGE(s);
      break;
    case EntryPoint::E3:
      scan = SCAN_FOLDER(s, ScanEntry::E3);
      break;
    case EntryPoint::E4:
      scan = SCAN_FOLDER(s, ScanEntry::E4);
      break;
    case EntryPoint::kEndProcess:
      return s.exit_code;
  }
  if (scan == ScanEnd::kSwitchConflict) return s.exit_code;
  return FINISH_RUN(s);
}

}  // namespace

int run_novra(const Platform& platform, const std::vector<std::string>& args) {
  RunState s(platform);
  EntryPoint entry = EntryPoint::kStart;
  int exit_code = 0;
  for (;;) {
    try {
      exit_code = run_from(s, entry, args);
      break;
    } catch (const Failure& failure) {
      try {
        entry = ERROR_TRAP(s, failure);
      } catch (const Failure& inner) {
        // A failure of the trap's own work: reported the same way, at the final stage.
        s.ERROR_CODE = inner.number;
        s.ERROR_LOCATION = 32767;
        print_unexpected_error(s);
        entry = EntryPoint::kEndProcess;
      }
      if (entry == EntryPoint::kEndProcess) break;
    }
  }
  // The process's end would close it; a run inside a longer-lived process closes it here.
  s.message.reset();
  return exit_code;
}

}  // namespace novra
