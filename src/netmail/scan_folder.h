// The walk over the netmail folder: every *.MSG file, its number, its header, its matching.
#pragma once

#include "run/run_state.h"

namespace novra {

/// Where the scan begins: at its start, at E3 (the pause before the next search, after a message
/// was given up) or at E4 (the end of TAKE_NUMBER, after a type-mark failure of the number).
enum class ScanEntry { kStart, E3, E4 };

enum class ScanEnd { kCompleted, kSwitchConflict };

ScanEnd SCAN_FOLDER(RunState& s, ScanEntry entry = ScanEntry::kStart);

/// The message number from the found name, the read-only test and the progress text; SKIP_MSG
/// stays -1 for a file to pass over.
void TAKE_NUMBER(RunState& s);

/// HEADER_BUF: the first 1024 bytes of the open message file, blanks where it is shorter.
void READ_HEADER(RunState& s);

}  // namespace novra
