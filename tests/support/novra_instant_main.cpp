// The real program with an instant clock: the same logic and POSIX file services as `novra`, but
// its pauses cost nothing. For benchmarks and long end-to-end runs, never installed.
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "run/program_run.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  novra::reserve_standard_descriptors();
  novra::ignore_broken_pipes();
  novra::PosixConsole console;
  novra::FakeClock clock;
  novra::PosixFileSystem files;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return novra::run_novra(novra::Platform{console, clock, files}, args);
}
