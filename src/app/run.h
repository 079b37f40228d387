// The one entry of the program: a whole run on the platform it is given.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

/// The exit status of a run that a fault of the program itself ended (out of memory, say), after
/// a one-line message on standard error. 70 is EX_SOFTWARE of <sysexits.h>.
inline constexpr int kInternalErrorStatus = 70;

/// Runs NOVRA once with the program's arguments (without the program name) and returns the
/// process exit code: the number of messages modified, at most 255, or 0 when the run ended at
/// a switch conflict or with the error report. Nothing below this ends the process.
int run_novra(const Platform& platform, const std::vector<std::string>& args);

}  // namespace novra
