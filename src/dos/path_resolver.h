// Names as DOS sees them on a case-sensitive file system: each part of a path by its exact
// spelling first, else by the first entry of its folder that matches it with case ignored.
#pragma once

#include <string>

#include "platform/platform.h"

namespace novra {

struct ResolvedPath {
  std::string path;
  /// kNone, kNoEntry (the last part is missing), kNotFolder (a folder on the way is missing) or
  /// kIo (the device failed while a folder was listed).
  SysErr err = SysErr::kNone;
};

/// Resolves a platform path ("/" between parts). Reads a folder only for a part whose exact
/// spelling does not exist.
ResolvedPath resolve_ignoring_case(FileSystem& files, const std::string& path);

}  // namespace novra
