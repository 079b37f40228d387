// The end of a completed run: the summary, the elapsed time and the exit code.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace novra {

/// HH:MM:SS from start to end with borrows, midnight passed by adding 24 hours; "ERROR" and
/// three blanks when either text is shorter than 8 characters.
std::string ELAPSED(std::string_view start, std::string_view end);

/// Records the byte the process ends with.
void SET_EXIT_CODE(RunState& s, int code);

/// Prints the two summary lines and returns the exit code: MSGS_MODIFIED, at most 255.
int FINISH_RUN(RunState& s);

}  // namespace novra
