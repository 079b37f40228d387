// NOVRA with an instant clock and WITHOUT its two start-up guards: descriptors 0-2 are not
// reserved and a broken pipe is not ignored. The control case that shows what the standard
// stream tests catch.
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "run/program_run.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  novra::PosixConsole console;
  novra::FakeClock clock;
  novra::PosixFileSystem files;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return novra::run_novra(novra::Platform{console, clock, files}, args);
}
