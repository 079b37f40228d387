// The real program with an instant clock: the same logic and POSIX file services as `novra`, but
// its pauses cost nothing. For whole runs of the real program in tests, never installed.
#include "app/run.h"
#include "platform/posix_platform.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  novra::PosixSystem system;
  novra::FakeClock clock;
  return novra::run_novra(system.platform_with(clock), novra::arguments_of(argc, argv));
}
