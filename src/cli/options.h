// The Unix options that come before the DOS command line: every leading argument that begins
// with "--" (and -n, -q, -h, -V), up to "--". What follows them makes the DOS command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace novra {

struct Options {
  bool dry_run = false;      // --dry-run, -n: no message file is opened for writing
  bool no_pause = false;     // --no-pause: none of the fixed pauses
  bool plain = false;        // --plain: LF line ends, no backspaces, bells or progress
  bool quiet = false;        // --quiet, -q: only report lines, errors and the summary
  bool exit_status = false;  // --exit-status: statuses that tell outcomes apart
  std::optional<std::string> config;   // --config FILE instead of NOVRA.CFG
  std::optional<std::string> netmail;  // --netmail DIR: no configuration file read
  std::optional<int16_t> zone;         // --zone N: the node's own zone
  std::optional<std::string> lock;     // --lock FILE: an exclusive lock held for the run
  int lock_wait_seconds = 60;          // --lock-wait SECONDS
};

struct ParsedArguments {
  enum class Request { kRun, kHelp, kVersion, kError };
  Request request = Request::kRun;
  Options options;
  std::vector<std::string> dos_args;  // the arguments the DOS command tail is made of
  std::string error;                  // kError: what is wrong, as one line
};

/// Takes the options from the front of the arguments. An option's value follows it as the next
/// argument or after "=" (--config=FILE).
ParsedArguments parse_arguments(const std::vector<std::string>& args);

}  // namespace novra
