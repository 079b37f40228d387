// Whole runs in the test process: the real program logic on a file system, with a fake clock and
// consoles that keep every byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/expected_texts.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"

namespace novra {

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int exit_code = 0;
  std::vector<uint32_t> pauses;
};

/// What a test wants to set up or look at during a run (a given clock, a console that is a pipe
/// or takes a byte at a time, the real signals); fakes are made for the rest.
struct RunWith {
  FakeClock* clock = nullptr;
  FakeConsole* console = nullptr;  // standard output
  Signals* signals = nullptr;
  FakeProcesses* processes = nullptr;  // this run's process id and the others that run
};

/// Runs NOVRA with the arguments on the given file system.
RunResult run_whole(FileSystem& files, const std::vector<std::string>& args,
                    const RunWith& with = {});

/// What a run may do to files: keep every file and its length, create none, and change no byte
/// but the attribute word (offsets 186 and 187). Returns the first broken rule, empty when all
/// hold.
std::string check_only_attributes_changed(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after);

}  // namespace novra
