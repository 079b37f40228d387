// The two title lines, carried in the program encoded and decoded at start-up.
#pragma once

#include "run/run_state.h"

namespace novra {

/// Sets TITLE_LINE_1 and TITLE_LINE_2 from their encoded form.
void DECODE_TITLES(RunState& s);

}  // namespace novra
