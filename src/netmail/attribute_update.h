// Setting or stripping Crash and Hold on a matched message, and writing its header back.
#pragma once

#include "run/run_state.h"

namespace novra {

/// Leaves Recd and Sent messages alone, and with "/F" those without FileAttached; otherwise
/// strips ("/XC", "/XH"), holds ("/H") or crashes ("/C"), writes the 190 header bytes back at
/// the start of the file, counts the message and prints its report line.
void UPDATE_ATTRIBUTES(RunState& s);

}  // namespace novra
