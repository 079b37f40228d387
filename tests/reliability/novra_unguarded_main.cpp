// NOVRA with an instant clock and WITHOUT its two start-up guards: descriptors 0-2 are not
// reserved and a broken pipe is not ignored. The control case that shows what the standard
// stream tests catch.
#include "app/run.h"
#include "platform/posix_platform.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  novra::PosixSystem system(novra::PosixSystem::Guards::kOff);
  novra::FakeClock clock;
  return novra::run_novra(system.platform_with(clock), novra::arguments_of(argc, argv));
}
