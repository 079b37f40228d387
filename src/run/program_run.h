// The run from start to end: the one sequence of steps, entered at the start or at the entry
// point the error trap chooses.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace novra {

/// Runs NOVRA once with the program's arguments (without the program name) and returns the
/// process exit code. Nothing below this calls exit().
int run_novra(const Platform& platform, const std::vector<std::string>& args);

}  // namespace novra
