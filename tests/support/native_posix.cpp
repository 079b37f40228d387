// The real file system on POSIX.
#include "platform/posix_platform.h"
#include "support/native_platform.h"

namespace novra {

std::unique_ptr<FileSystem> native_file_system(const std::string& base) {
  return std::make_unique<PosixFileSystem>(base);
}

std::unique_ptr<Processes> native_processes() { return std::make_unique<PosixProcesses>(); }

}  // namespace novra
