// The per-message switch check and the usage screen.
#pragma once

#include "run/run_state.h"

namespace novra {

/// Sets SWITCH_CONFLICT: "/C" with "/H", or "/X" with either. The first call announces
/// file-attach-only processing when "/F" is present; later calls never do.
void CHECK_SWITCHES(RunState& s);

/// The twelve lines of the usage screen.
void SHOW_USAGE(RunState& s);

}  // namespace novra
