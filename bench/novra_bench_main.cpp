// NOVRA with the real POSIX file services and an instant clock that keeps no log: the program
// the benchmark measures for peak memory next to novra_instant.
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "instant_clock.h"
#include "run/program_run.h"

int main(int argc, char** argv) {
  novra::reserve_standard_descriptors();
  novra::ignore_broken_pipes();
  novra::PosixConsole console;
  novra::InstantClock clock;
  novra::PosixFileSystem files;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return novra::run_novra(novra::Platform{console, clock, files}, args);
}
