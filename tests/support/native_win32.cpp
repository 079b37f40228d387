// The real file system on Windows.
#include "platform/win32_platform.h"
#include "support/native_platform.h"

namespace novra {

std::unique_ptr<FileSystem> native_file_system(const std::string& base) {
  return std::make_unique<Win32FileSystem>(base);
}

std::unique_ptr<Processes> native_processes() { return std::make_unique<Win32Processes>(); }

}  // namespace novra
