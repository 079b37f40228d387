// The attribute update and the write-back.
#include "netmail/attribute_update.h"

#include <string>

#include "cmdline/command_line.h"
#include "dos/console.h"
#include "netmail/header.h"
#include "base/failure.h"
#include "base/text.h"

namespace novra {
namespace {

// One write of the 190 header bytes at the start of the file; the text is never written, so
// the file keeps its length and what a mailer may have appended meanwhile.
bool WRITE_BACK(RunState& s) {
  s.HEADER_BUF = rebuild_header(s.HEADER_BUF, encode_attr(s.ATTR_LOW, s.ATTR_HIGH));
  const HeaderWrite written = s.message->write_start(s.HEADER_BUF);
  if (written.critical_error != 0) raise_failure(written.critical_error);
  if (!written.complete) return false;
  ++s.MSGS_MODIFIED;
  return true;
}

}  // namespace

void UPDATE_ATTRIBUTES(RunState& s) {
  s.ATTR_LOW = attr_low(s.HEADER_BUF);
  s.ATTR_HIGH = attr_high(s.HEADER_BUF);
  if ((s.ATTR_LOW & kAttrRecd) != 0) return;
  if ((s.ATTR_LOW & kAttrSent) != 0) return;
  if (HAS_SWITCH(s, "/F") && (s.ATTR_LOW & kAttrFileAttached) == 0) return;

  const bool strip_crash = HAS_SWITCH(s, "/XC");
  const bool strip_hold = HAS_SWITCH(s, "/XH");
  std::string_view leading;
  std::string_view joint = " for ";
  if (strip_crash || strip_hold) {
    if (strip_hold) s.ATTR_HIGH &= ~kAttrHold;
    if (strip_crash) s.ATTR_LOW &= ~kAttrCrash;
    leading = strip_crash && strip_hold ? "Hold & Crash bits stripped from #"
              : strip_crash             ? "Crash bit stripped from #"
                                        : "Hold bit stripped from #";
  } else if (HAS_SWITCH(s, "/H")) {
    s.ATTR_HIGH |= kAttrHold;
    s.ATTR_LOW &= ~kAttrCrash;
    leading = " HOLDing #";
  } else if (HAS_SWITCH(s, "/C")) {
    s.ATTR_HIGH &= ~kAttrHold;
    s.ATTR_LOW |= kAttrCrash;
    leading = "CRASHing #";
    joint = " to ";
  } else {
    return;
  }

  if (!WRITE_BACK(s)) {
    PRINT_LINE(s.console, "");
    PRINT_LINE(s.console, cat({s.BEEP, "Skipping #", s.MSG_NUMBER, " write failed"}));
    return;
  }
  PRINT_LINE(s.console, cat({leading, s.MSG_NUMBER, joint, s.MSG_ADDRESS}));
}

}  // namespace novra
