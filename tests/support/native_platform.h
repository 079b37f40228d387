// The real file system of the platform the tests run on, for whole runs on real folders.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace novra {

/// Relative paths are taken from `base`.
std::unique_ptr<FileSystem> native_file_system(const std::string& base);
/// The system's processes.
std::unique_ptr<Processes> native_processes();

}  // namespace novra
