// Whole runs in the test process: the real program logic on a folder, with a fake clock and a
// console that keeps every byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"

namespace novra {

struct RunResult {
  std::string out;
  int exit_code = 0;
  std::vector<uint32_t> pauses;
};

/// Runs NOVRA with the arguments on the given file system.
RunResult run_whole(FileSystem& files, const std::vector<std::string>& args);
RunResult run_whole(FileSystem& files, const std::vector<std::string>& args, FakeClock& clock);

/// The console bytes of the header lines for a NETMAIL_DIR, as every scanning run prints them.
std::string header_lines(const std::string& netmail_dir);
/// The progress text of one file.
std::string progress(const std::string& number);
/// The last line of the scan, its erase line first.
std::string end_of_scan();
/// The run summary for a count, with an elapsed time of 00:00:00.
std::string summary(int modified);
/// The twelve lines of the usage screen.
std::string usage_screen();

/// What a run may do to files: keep every file and its length, create none, and change no byte
/// but the attribute word (offsets 186 and 187). Returns the first broken rule, empty when all
/// hold.
std::string check_only_attributes_changed(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after);

}  // namespace novra
