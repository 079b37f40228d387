// NOVRA with the real POSIX file services and an instant clock that keeps no log: the program
// the benchmark measures for peak memory next to novra_instant.
#include "app/run.h"
#include "instant_clock.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  novra::PosixSystem system;
  novra::InstantClock clock;
  return novra::run_novra(system.platform_with(clock), novra::arguments_of(argc, argv));
}
