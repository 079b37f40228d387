// SCAN_FOLDER and its steps.
#include "netmail/scan_folder.h"

#include <string>

#include "dos/console.h"
#include "dos/timing.h"
#include "netmail/address_match.h"
#include "netmail/header.h"
#include "netmail/number_rule.h"
#include "base/failure.h"
#include "base/text.h"

namespace novra {
namespace {

constexpr int16_t kAttrReadOnly = 1;  // the DOS attribute bit

constexpr std::string_view kFourteenBlanks = "              ";
constexpr uint16_t kTicksBetweenFiles = 5;

void skipping_line(RunState& s, std::string_view why) {
  PRINT_LINE(s.console, "");
  PRINT_LINE(s.console, cat({s.BEEP, "Skipping #", s.MSG_NUMBER, why}));
}

void close_message(RunState& s) { s.message.reset(); }

// The next entry of the search, or none at its end; a failing device raises its critical error.
bool find_next(RunState& s) {
  SearchStep step = s.search->next();
  if (step.critical_error != 0) raise_failure(step.critical_error);
  s.found = std::move(step.entry);
  return s.found.has_value();
}

// From the end of TAKE_NUMBER on; false when the run ends (a switch conflict).
bool handle_taken_entry(RunState& s) {
  s.stage = kStageMessage;
  if (s.SKIP_MSG != 0) return true;

  s.stage = kStageMain;
  MessageOpen opened = MessageFile::open(s.file_system, *s.search, *s.found);
  if (opened.critical_error != 0) raise_failure(opened.critical_error);
  if (!opened.file) return true;
  s.message.emplace(std::move(*opened.file));

  s.stage = kStageMessage;
  READ_HEADER(s);
  // Writing 190 bytes back over a shorter file would lengthen it with blanks.
  if (s.READ_STATUS > 0 || s.READ_COUNT < static_cast<int32_t>(kHeaderSize)) {
    skipping_line(s, " header incomplete");
  } else if (!MATCH_ADDRESS(s)) {
    return false;
  }

  s.stage = kStageMain;
  close_message(s);
  return true;
}

bool HANDLE_ENTRY(RunState& s) {
  s.stage = kStageMain;
  s.NAME_BUF.replace(0, s.found->name.size(), s.found->name);
  s.NAME_LEN = static_cast<int16_t>(s.found->name.size());
  TAKE_NUMBER(s);
  return handle_taken_entry(s);
}

}  // namespace

void TAKE_NUMBER(RunState& s) {
  s.FULL_NAME = cat({s.NETMAIL_DIR, std::string_view(s.NAME_BUF).substr(0, s.NAME_LEN < 0 ? 0 : s.NAME_LEN)});
  s.SKIP_MSG = -1;
  const auto start = static_cast<long>(s.DIR_LEN) + 1;
  const auto dot = static_cast<long>(instr(static_cast<std::size_t>(start), s.FULL_NAME, "."));
  s.MSG_NUMBER = mid(s.FULL_NAME, start, dot - start);
  s.MSG_VALUE = message_number_value(s.MSG_NUMBER);
  s.ENTRY_ATTR = s.found->read_only ? kAttrReadOnly : 0;
  if ((s.ENTRY_ATTR & kAttrReadOnly) != 0) {
    skipping_line(s, " DOS Read-Only bit set");
    s.MSG_VALUE = 0;
  }
  if (s.MSG_VALUE > 0) s.SKIP_MSG = 0;
  if (s.SKIP_MSG != 0) return;

  // The progress text stays on one line: blank out the last one, then write this one, each
  // followed by backspaces that bring the cursor back to where it began. The two parts follow
  // each other with nothing between, so they go out as one text.
  s.stage = kStageProgress;
  PRINT_TEXT(s.console, cat({kFourteenBlanks, s.BACKSPACES, "Reading ", s.MSG_NUMBER, s.BACKSPACES}));
}

void READ_HEADER(RunState& s) {
  s.DEST_POINT.clear();
  HeaderRead read = s.message->read_start(kHeaderBufSize);
  if (read.critical_error != 0) raise_failure(read.critical_error);
  s.HEADER_BUF = std::move(read.bytes);
  s.READ_COUNT = static_cast<int32_t>(read.count);
  s.READ_STATUS = read.err != SysErr::kNone ? 5 : 0;
}

ScanEnd SCAN_FOLDER(RunState& s, ScanEntry entry) {
  switch (entry) {
    case ScanEntry::kStart:
      s.stage = kStageMain;
      s.scan_started = true;
      s.DIR_LEN = s.NETMAIL_DIR.size();
      s.SEARCH_SPEC = cat({s.NETMAIL_DIR, "*.MSG"});
      s.search.emplace(s.file_system, s.SEARCH_SPEC);
      if (!find_next(s)) {
        s.stage = kStageMessage;
        PRINT_LINE(s.console, "");
        PRINT_LINE(s.console, cat({s.BEEP, "** No Files **"}));
        PRINT_LINE(s.console, "");
        s.scan_started = false;
        return ScanEnd::kCompleted;
      }
      if (!HANDLE_ENTRY(s)) return ScanEnd::kSwitchConflict;
      break;
    case ScanEntry::E4:
      if (!handle_taken_entry(s)) return ScanEnd::kSwitchConflict;
      break;
    case ScanEntry::E3:
      break;
  }
  for (;;) {
    s.stage = kStageMain;
    DELAY_TICKS(s.clock, kTicksBetweenFiles);
    if (!find_next(s)) break;
    if (!HANDLE_ENTRY(s)) return ScanEnd::kSwitchConflict;
  }
  s.stage = kStageMessage;
  PRINT_LINE(s.console, cat({s.BACKSPACES, kFourteenBlanks, s.BACKSPACES}));
  PRINT_LINE(s.console, "End of Scan ");
  s.scan_started = false;
  return ScanEnd::kCompleted;
}

}  // namespace novra
