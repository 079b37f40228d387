// Whole runs and what they may do to files.
#include "support/whole_run.h"

#include "app/run.h"
#include "support/fake_signals.h"
#include "netmail/header.h"

namespace novra {

// Runs the program in-process and compares file snapshots taken before and after. run_whole uses
// the caller's clock, console, signals and processes where given and local fakes elsewhere, then
// collects the results once run_novra has returned. Error output goes to a console of its own, so
// it cannot mix with standard output. check_only_attributes_changed works on plain maps and needs
// no run.
RunResult run_whole(FileSystem& files, const std::vector<std::string>& args,
                    const RunWith& with) {
  FakeClock own_clock;
  FakeConsole own_console;
  FakeSignals own_signals;
  FakeClock& clock = with.clock != nullptr ? *with.clock : own_clock;
  FakeConsole& console = with.console != nullptr ? *with.console : own_console;
  Signals& signals = with.signals != nullptr ? *with.signals : own_signals;
  FakeProcesses own_processes;
  Processes& processes = with.processes != nullptr ? *with.processes : own_processes;
  FakeConsole errors;
  RunResult result;
  result.exit_code = run_novra(Platform{console, errors, clock, files, signals, processes}, args);
  result.out = console.out();
  result.err = errors.out();
  result.pauses = clock.pauses();
  return result;
}

std::string check_only_attributes_changed(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
  for (const auto& [path, old_bytes] : before) {
    const auto it = after.find(path);
    if (it == after.end()) return path + " is gone";
    const std::string& new_bytes = it->second;
    // Equal lengths must be settled first, because the loop below indexes both strings up to the
    // old size.
    if (new_bytes.size() != old_bytes.size()) return path + " changed its length";
    for (std::size_t i = 0; i < old_bytes.size(); ++i) {
      if (old_bytes[i] != new_bytes[i] && i != kAttrOffset && i != kAttrOffset + 1) {
        return path + " changed at offset " + std::to_string(i);
      }
    }
  }
  // The first pass cannot see new paths. A renamed file is reported there as gone, before this
  // pass starts.
  for (const auto& [path, bytes] : after) {
    if (before.count(path) == 0) return path + " was created";
  }
  return "";
}

}  // namespace novra
