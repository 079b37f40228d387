// NOVRA on Windows: sets or strips Crash and Hold on stored netmail messages (*.MSG, FTS-0001).
// The arguments arrive as UTF-16 (wmain) and go on as UTF-8 bytes.
#include "app/run.h"
#include "platform/win32_platform.h"

int wmain(int argc, wchar_t** argv) {
  novra::Win32System system;
  return novra::run_novra(system.platform(), novra::arguments_of(argc, argv));
}
