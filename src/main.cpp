// NOVRA: sets or strips Crash and Hold on stored netmail messages (*.MSG, FTS-0001).
#include "app/run.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  novra::PosixSystem system;
  return novra::run_novra(system.platform(), novra::arguments_of(argc, argv));
}
