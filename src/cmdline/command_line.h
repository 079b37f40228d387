// The command line: taken once, upper-cased, split into the address arguments and the switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"

namespace novra {

/// CMD_LINE from the program's arguments, joined by single blanks as a DOS command tail: copied
/// up to the first CR or NUL, a-z upper-cased, leading and trailing blanks removed.
void TAKE_CMD_LINE(RunState& s, const std::vector<std::string>& args);

/// Fills SWITCHES, ADDR_ARGS and ADDR_COUNT. A bare node (no "/") takes the net of the token
/// before it; without one, "Command line error" ends the split. Failure 5 when the command line
/// holds no blank.
void SPLIT_COMMAND_LINE(RunState& s);

/// A switch is present when its text occurs anywhere in SWITCHES, byte for byte.
bool HAS_SWITCH(const RunState& s, std::string_view switch_text);

}  // namespace novra
