// NOVRA: sets or strips Crash and Hold on stored netmail messages (*.MSG, FTS-0001).
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "run/program_run.h"

int main(int argc, char** argv) {
  novra::reserve_standard_descriptors();
  novra::ignore_broken_pipes();
  novra::PosixConsole console;
  novra::PosixClock clock;
  novra::PosixFileSystem files;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return novra::run_novra(novra::Platform{console, clock, files}, args);
}
